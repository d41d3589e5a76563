/*
 * Keeps a status line and a detail text for the login agents, and restarts or repairs those agents
 * when asked or when a periodic look finds one down. Slow work for `reconnect`, `takeOver` and
 * `look` goes to the background with copies of what it needs, and its result comes back to the GUI
 * thread, where the members are changed. `reconnecting_` and `looking_` keep these jobs from
 * overlapping, while `repaired_` limits the watch to one repair per outage. Both restarts end in
 * `registerAfterSettling`, whose pass writes the final texts.
 */
#include "app/spine/state/daemon_agent.h"

#include <QTimer>

#include "app/spine/agents/agent_takeover.h"
#include "app/spine/mounting/background.h"
#include "app/spine/tokens/spend_check.h"

namespace pelk::spine {

DaemonAgent::DaemonAgent(AgentManager manager, QObject* parent)
    : QObject(parent), log_(desktop::appLogger("host")), manager_(std::move(manager)), agents_(suiteAgents()) {}

// More than a display flag: while it is on, `reconnect` and `takeOver` refuse to begin and `look`
// looks at nothing.
void DaemonAgent::setReconnecting(bool on) {
  if (on == reconnecting_) return;
  reconnecting_ = on;
  emit reconnectingChanged();
}

void DaemonAgent::registerAgents() {
  // The writer only reports lines to the log; the pass below runs whatever it reported.
  if (writer_) writer_([this](const std::string& line) { log_.error("%{public}s", line); });
  const AgentRegistration pass = spine::registerAgents(agents_, AgentVerbs::through(manager_), log_);
  detail_ = pass.detail;
  logDetail();
  setStatus(pass.status);
  // The pass has repaired what it found down; the watch repairs again once all have run.
  repaired_ = pass.status != kAgentsRunning;
}

void DaemonAgent::logDetail() const { log_.log("%{public}s", detail_); }

void DaemonAgent::setStatus(std::string status) {
  if (status == status_) return;
  status_ = std::move(status);
  emit statusChanged();
}

void DaemonAgent::reconnect(const std::string& summary, Safeguard::Action action, const SafeguardAnswer& answer) {
  // The check has reported a forged token by itself; the restart would refuse it again anyway.
  if (!checkRestartToken(action, answer.token, answer.subject)) return;
  if (reconnecting_) return;
  setReconnecting(true);
  if (!summary.empty()) {
    log_.log("reconnecting with %{public}s still moving", summary);
    // A summary of "3 files" shows as "Reconnecting… 3 files still to ship".
    setStatus("Reconnecting\u2026 " + summary + " still to ship");
  } else {
    setStatus("Reconnecting\u2026");
  }
  // The background work captures copies and not `this`, because it runs off the GUI thread and may
  // still be running when this object has gone.
  const AgentManager manager = manager_;
  const PresentedToken token{answer.token, answer.subject};
  mounting::inBackground<desktop::ProcessOutcome>(
      this, [manager, action, token] { return kickstartAgent(manager, action, kDaemonAgent, checkRestartToken, token); },
      [this](desktop::ProcessOutcome outcome) {
        if (outcome.status != 0) {
          log_.error("kickstart %{public}s exited %d: %{public}s", std::string(kDaemonAgent), outcome.status,
                     outcome.text);
          setStatus(kCouldNotReconnect);
          // Cleared here because no settle follows on this path; left on, it would block every
          // later reconnect and look.
          setReconnecting(false);
          return;
        }
        emit restarted();
        registerAfterSettling();
      });
}

void DaemonAgent::takeOver(Safeguard::Action action, const SafeguardAnswer& answer) {
  if (!checkRestartToken(action, answer.token, answer.subject)) return;
  if (reconnecting_) return;
  setReconnecting(true);
  setStatus("Switching your drives to this copy\u2026");
  const AgentManager manager = manager_;
  const std::vector<std::string> agents = agents_;
  const PresentedToken token{answer.token, answer.subject};
  mounting::inBackground<AgentTakeOver>(
      this,
      [manager, agents, action, token] {
        return takeOverAgents(agents, TakeOverVerbs::through(manager), action, checkRestartToken, token,
                              desktop::appLogger("host"));
      },
      [this](AgentTakeOver outcome) {
        // No outcome is singled out as a failure here: the lines are logged, and the pass after
        // the settle decides what the status says.
        for (const std::string& line : outcome.lines) log_.log("%{public}s", line);
        emit restarted();
        registerAfterSettling();
      });
}

void DaemonAgent::registerAfterSettling() {
  wait(kSettleMs, [this] {
    // The pass runs before the flag drops, so the status is already fresh when
    // `reconnectingChanged` is emitted.
    registerAgents();
    setReconnecting(false);
  });
}

void DaemonAgent::wait(int ms, std::function<void()> then) {
  if (after_) {
    after_(ms, std::move(then));
  } else {
    // The timer is bound to this object, so `then` is dropped if the object goes first.
    QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(then));
  }
}

void DaemonAgent::watch() {
  // The next wait begins only when the look has ended, so looks never pile up: one that takes 3
  // seconds puts the next 13 seconds after it began. A skipped look calls `done` too, which keeps
  // the chain alive.
  wait(kWatchMs, [this] { look([this] { watch(); }); });
}

void DaemonAgent::look(std::function<void()> done) {
  if (looking_ || reconnecting_ || held_->load()) {
    if (done) done();
    return;
  }
  looking_ = true;
  const AgentManager manager = manager_;
  const std::vector<std::string> agents = agents_;
  // Decided here on the GUI thread, because `repaired_` must not be read from the background.
  const bool repair = !repaired_;
  mounting::inBackground<Look>(
      this,
      [manager, agents, repair, held = held_] {
        Look found;
        bool down = false;
        for (const std::string& label : agents) {
          found.verdicts.emplace_back(label, agentVerdict(manager, label));
          down = down || found.verdicts.back().second.state != AgentVerdict::State::running;
        }
        // The hold is read again, since it may have been set while the verdicts were being
        // gathered.
        if (!down || !repair || held->load()) return found;
        const desktop::AppLogger log = desktop::appLogger("host");
        for (const auto& [label, verdict] : found.verdicts)
          if (verdict.state != AgentVerdict::State::running)
            log.error("%{public}s is down (%{public}s); registering it again", label,
                      verdict.state == AgentVerdict::State::notLoaded ? std::string("not loaded") : verdict.reason);
        found.pass = spine::registerAgents(agents, AgentVerbs::through(manager), log);
        return found;
      },
      [this, done = std::move(done)](Look found) {
        // Cleared even when the result is thrown away, or no further look would run.
        looking_ = false;
        // A reconnect that began meanwhile says how the agents stand once it has settled.
        // Nor does a hold that came meanwhile: the agents are down on purpose.
        if (!reconnecting_ && !held_->load()) looked(std::move(found));
        if (done) done();
      });
}

void DaemonAgent::looked(Look found) {
  std::vector<std::string> lines;
  bool down = false;
  for (const auto& [label, verdict] : found.verdicts) {
    switch (verdict.state) {
      case AgentVerdict::State::running:
        lines.push_back(label + ": running under systemd");
        break;
      case AgentVerdict::State::notLoaded:
        lines.push_back(label + ": registered but systemd is not running it");
        down = true;
        break;
      case AgentVerdict::State::stuck:
        lines.push_back(label + ": systemd is not running it (" + verdict.reason + ")");
        down = true;
        break;
    }
  }
  // The verdicts were taken before the repair, so the pass's own texts replace them. Say a look
  // finds an agent down: it repairs and sets `repaired_`. If the next still finds it down, it only
  // reports; once one finds all running, the flag clears and a new outage is repaired again.
  if (found.pass) {
    repaired_ = true;
    detail_ = found.pass->detail;
    logDetail();
    setStatus(found.pass->status);
    return;
  }
  if (!down) repaired_ = false;
  // Said once per change, as a pass says it.
  std::string detail;
  // Joins the lines with "; " between them and none before the first.
  for (size_t i = 0; i < lines.size(); ++i) detail += (i ? "; " : "") + lines[i];
  const std::string status = down ? kAgentsStuck : kAgentsRunning;
  if (detail == detail_ && status == status_) return;
  detail_ = std::move(detail);
  logDetail();
  setStatus(status);
}

}  // namespace pelk::spine
