/*
 * Builds an offer that reads the owed bytes once each time it is made and uses that one number for
 * both the action and the cost line, so the two agree.
 */
#include "app/spine/state/restart_offer.h"

#include <QPointer>

#include "app/spine/tokens/cost_texts.h"

namespace pelk::spine {

RestartOffer restartOfferThrough(Safeguards* safeguards, DaemonAgent* agent, std::function<uint64_t()> owedBytes,
                                 std::function<std::string()> summary) {
  return [weakSafeguards = QPointer<Safeguards>(safeguards), weakAgent = QPointer<DaemonAgent>(agent),
          owedBytes = std::move(owedBytes), summary = std::move(summary)](
             const std::string& title, const std::string& lead, const std::string& footer) {
    if (!weakSafeguards) return;
    const uint64_t owed = owedBytes ? owedBytes() : 0;
    const Safeguard::Action action =
        owed > 0 ? Safeguard::Action::reconnectWithBytesOwed : Safeguard::Action::reconnectIdle;
    Safeguards::Question question;
    question.title = title;
    question.cost = restartCostLine(lead, owed, footer);
    // The agent may go while the question is open, so it is tested again here; the action stays
    // the one chosen at asking, even if the owed bytes have changed.
    question.go = [weakAgent, summary, action](const SafeguardAnswer& answer) {
      if (weakAgent) weakAgent->reconnect(summary ? summary() : std::string(), action, answer);
    };
    weakSafeguards->askRestart(Safeguard::Kind::Restart, action, std::move(question));
  };
}

}  // namespace pelk::spine
