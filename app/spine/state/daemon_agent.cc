#include "app/spine/state/daemon_agent.h"

#include <QTimer>

#include "app/spine/agents/agent_takeover.h"
#include "app/spine/mounting/background.h"
#include "app/spine/tokens/spend_check.h"

namespace pelk::spine {

DaemonAgent::DaemonAgent(AgentManager manager, QObject* parent)
    : QObject(parent), log_(desktop::appLogger("host")), manager_(std::move(manager)), agents_(suiteAgents()) {}

void DaemonAgent::setReconnecting(bool on) {
  if (on == reconnecting_) return;
  reconnecting_ = on;
  emit reconnectingChanged();
}

void DaemonAgent::registerAgents() {
  if (writer_) writer_([this](const std::string& line) { log_.error("%{public}s", line); });
  const AgentRegistration pass = spine::registerAgents(agents_, AgentVerbs::through(manager_), log_);
  detail_ = pass.detail;
  logDetail();
  setStatus(pass.status);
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
    setStatus("Reconnecting\u2026 " + summary + " still to ship");
  } else {
    setStatus("Reconnecting\u2026");
  }
  const AgentManager manager = manager_;
  const PresentedToken token{answer.token, answer.subject};
  mounting::inBackground<desktop::ProcessOutcome>(
      this, [manager, action, token] { return kickstartAgent(manager, action, kDaemonAgent, checkRestartToken, token); },
      [this](desktop::ProcessOutcome outcome) {
        if (outcome.status != 0) {
          log_.error("kickstart %{public}s exited %d: %{public}s", std::string(kDaemonAgent), outcome.status,
                     outcome.text);
          setStatus(kCouldNotReconnect);
          setReconnecting(false);
          return;
        }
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
        for (const std::string& line : outcome.lines) log_.log("%{public}s", line);
        registerAfterSettling();
      });
}

void DaemonAgent::registerAfterSettling() {
  auto settled = [this] {
    registerAgents();
    setReconnecting(false);
  };
  if (after_) {
    after_(kSettleMs, std::move(settled));
  } else {
    QTimer::singleShot(kSettleMs, Qt::PreciseTimer, this, std::move(settled));
  }
}

}  // namespace pelk::spine
