#include "app/spine/state/daemon_agent.h"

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
  if (pass.status != status_) {
    status_ = pass.status;
    emit statusChanged();
  }
}

void DaemonAgent::logDetail() const { log_.log("%{public}s", detail_); }

}  // namespace pelk::spine
