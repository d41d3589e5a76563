/*
 * Turns a press on Reconnect into a safeguarded restart. The press reads the owed bytes once,
 * builds a question from them and gives it to the safeguards. The answer comes back through a
 * callback into startReconnect, which calls the agent. Without safeguards the press does nothing,
 * and without an agent the answer does nothing.
 */
#include "app/views/tray/support_reconnect.h"

#include "app/spine/daemon/free_up_space.h"
#include "app/spine/tokens/cost_texts.h"

namespace pelk::app::views {

using spine::Safeguard::Action;

SupportReconnect::SupportReconnect(QObject* parent) : QObject(parent) {}

void SupportReconnect::setAgent(QObject* agent) {
  agent_ = qobject_cast<spine::DaemonAgent*>(agent);
  emit changed();
}
void SupportReconnect::setTransfers(QObject* transfers) {
  transfers_ = qobject_cast<models::Transfers*>(transfers);
  emit changed();
}
void SupportReconnect::setSafeguards(QObject* safeguards) {
  safeguards_ = qobject_cast<spine::Safeguards*>(safeguards);
  emit changed();
}

uint64_t SupportReconnect::owedBytes() const { return transfers_ ? transfers_->owedBytes() : 0; }

std::optional<std::string> SupportReconnect::owedText() const {
  const uint64_t owed = owedBytes();
  // byteCountText stops at the largest signed 64-bit count.
  if (owed == 0) return std::nullopt;
  return app::byteCountText(owed);
}

QString SupportReconnect::alertMessage() const {
  return QString::fromStdString(spine::restartCloudLinkText(owedText()));
}

void SupportReconnect::requestReconnect() {
  if (!safeguards_) return;
  const std::optional<std::string> owed = owedText();
  // One reading of the owed bytes picks both the action and the cost text, so the two can't
  // disagree if an upload finishes in between.
  const Action action = owed ? Action::reconnectWithBytesOwed : Action::reconnectIdle;
  spine::Safeguards::Question question;
  question.title = "Reconnect";
  question.cost = spine::restartCloudLinkText(owed);
  // The callback can outlive this object while a question is open, so it holds a guarded pointer
  // and does nothing once that is null.
  QPointer<SupportReconnect> self(this);
  question.go = [self, action](const spine::SafeguardAnswer& answer) {
    if (self) self->startReconnect(action, answer);
  };
  // Tier 0 (nothing owed) runs at once after its log line; bytes owed open the question, which
  // replaces an open one after calling its `cancelled`.
  safeguards_->askRestart(spine::Safeguard::Kind::Restart, action, std::move(question));
}

void SupportReconnect::startReconnect(Action action, const spine::SafeguardAnswer& answer) {
  if (!agent_) return;
  // Read at answer time, so it can differ from the amount the question named.
  const std::string summary = transfers_ ? transfers_->summaryLine() : std::string();
  agent_->reconnect(summary, action, answer);
}

}  // namespace pelk::app::views
