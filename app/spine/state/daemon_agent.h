// DaemonAgent: the application's model of its two login agents, the daemon and the SMB server.
// It says in one line how they stand (`status`, shown by the tray and the diagnostics panel) and
// keeps one line per agent (`detail`), both written by a registration pass: at the end of the
// launch, after the tray's reconnect and after the updater's staged swap. Building it runs
// nothing; the service manager is asked only when `registerAgents` or `reconnect` runs.
//
// The reconnect restarts the daemon's agent for a confirmed answer, one at a time: the status says
// so (with what is still moving), the restart runs on the mounting pool, and after a settle of
// 2 seconds a registration pass refreshes the texts. `restarted` says the daemon was started again
// as soon as the manager has done so, before the settle, so what the daemon forgets with its
// process (this device's drive keys) can be handed to it before anything else asks it. A restart
// the manager refuses leaves the status saying so and registers nothing.
//
// The watch looks at the agents every 10 seconds once the launch has registered them, off the GUI
// thread: an agent that is neither running nor about to start again is down, and the status says
// so at once. The first look that finds one down repairs it as a registration pass does (off the
// GUI thread), and the status and detail become that pass's; while it stays down (or after a pass
// that could not start it) no look repairs again (an agent that exits with the status its unit
// does not restart would otherwise respawn every look), each says "Couldn't restart …" with the
// detail naming why; a look that finds both running says "Running" again.
//
// Ownership and threads: the application's state makes the one DaemonAgent first of its models
// and keeps it for the life of the process. Every member is used on the GUI thread;
// `registerAgents` blocks it while the service manager's tool runs (a few short runs per agent);
// the reconnect's restart runs off it and comes back to it (dropped when the agent has gone).
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/spine/agents/agent_control.h"
#include "app/spine/agents/agent_registration.h"
#include "app/spine/tokens/action_token.h"
#include "platform/desktop/app_log.h"

namespace pelk::spine {

class DaemonAgent : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one agent model")
  Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
  Q_PROPERTY(bool reconnecting READ reconnecting WRITE setReconnecting NOTIFY reconnectingChanged)

 public:
  // Reports one line of the configuration writer at the error level of the agent's log.
  using Report = std::function<void(const std::string& line)>;
  // Brings the daemon's configuration up to date before a pass (the automatic cache budget).
  using ConfigWriter = std::function<void(const Report& report)>;
  // Runs `then` on the GUI thread after `ms` milliseconds of the monotonic clock.
  using After = std::function<void(int ms, std::function<void()> then)>;

  static constexpr const char* kCouldNotReconnect =
      "Could not reconnect. Collect diagnostics below and send them to us.";
  static constexpr int kSettleMs = 2000;
  static constexpr int kWatchMs = 10000;

  explicit DaemonAgent(AgentManager manager, QObject* parent = nullptr);

  // The agents, always handled in this order: the daemon, then the SMB server.
  const std::vector<std::string>& agents() const { return agents_; }
  const AgentManager& manager() const { return manager_; }
  const std::string& status() const { return status_; }
  const std::string& detail() const { return detail_; }
  bool reconnecting() const { return reconnecting_; }
  void setReconnecting(bool on);
  // Set once the group container is known to be there; unset, the pass writes nothing.
  void setConfigWriter(ConfigWriter writer) { writer_ = std::move(writer); }

  // One pass: the configuration, then each agent registered and repaired once; `detail` is
  // logged and `status` chosen.
  Q_INVOKABLE void registerAgents();
  // Writes `detail` to the log at the default level.
  void logDetail() const;
  // Looks at the agents every kWatchMs from now on, on the settle's wait.
  void watch();
  // One look (see above); `done` runs on the GUI thread once it has ended. A look while another
  // runs, while a reconnect or take-over runs, or while the looks are held, looks at nothing.
  void look(std::function<void()> done = {});
  // Held while an update keeps the agents stopped on purpose, so the watch does not start them
  // again from under the swap; released when the swap puts them back or gives up.
  void holdLooks(bool held) { held_->store(held); }

  // Restarts the daemon's agent for a restart answer of `action`. A token the check refuses, or a
  // reconnect already running, ends it at once. `summary` is the transfers' one line ("" when
  // nothing moves).
  void reconnect(const std::string& summary, Safeguard::Action action, const SafeguardAnswer& answer);
  // Moves the agents over to this copy (their units rewritten to name its programs, each restarted
  // that named another copy's) for a restart answer of `action`, on a thread of its own; then a
  // pass after the settle. A token the check refuses, or a reconnect already running, ends it at once.
  void takeOver(Safeguard::Action action, const SafeguardAnswer& answer);
  // The settle's wait; QTimer on this object unless a test holds it.
  void setAfter(After after) { after_ = std::move(after); }

 signals:
  void statusChanged();
  void reconnectingChanged();
  // The daemon's agent was started again by a reconnect or a take-over (its new process may still
  // be starting).
  void restarted();

 private:
  QString statusText() const { return QString::fromStdString(status_); }
  void setStatus(std::string status);
  // Once the agents have had the settle delay to come up again, registers them and ends the
  // reconnecting state.
  void registerAfterSettling();
  // Runs `then` after `ms` on the wait the test holds, else a QTimer on this object.
  void wait(int ms, std::function<void()> then);
  // What a look found: each agent's verdict by label, and the pass it ran when it repaired.
  struct Look {
    std::vector<std::pair<std::string, AgentVerdict>> verdicts;
    std::optional<AgentRegistration> pass;
  };
  void looked(Look found);

  const desktop::AppLogger log_;
  const AgentManager manager_;
  const std::vector<std::string> agents_;
  std::string status_ = "Connecting\u2026";
  std::string detail_ = "not asked yet";
  bool reconnecting_ = false;
  bool looking_ = false;
  // Shared with a look in flight, which reads it again before it registers anything.
  std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(false);
  // A look or a pass has repaired the agents since a look last found them all running.
  bool repaired_ = false;
  ConfigWriter writer_;
  After after_;
};

}  // namespace pelk::spine
