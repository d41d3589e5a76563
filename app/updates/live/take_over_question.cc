/*
 * Builds the take-over question, hands it to the safeguards and routes the answer back to the
 * controller.
 */
#include "app/updates/live/take_over_question.h"

#include <QPointer>

#include "app/spine/tokens/safeguards.h"
#include "app/spine/tokens/spend_check.h"
#include "app/updates/update_controller.h"

namespace pelk::app::updates {

bool takeOverAnswerChecks(const spine::SafeguardAnswer& answer) {
  // The action is tested first because it is dereferenced for the token check; an answer without
  // one is refused.
  return answer.action && spine::checkRestartToken(*answer.action, answer.token, answer.subject);
}

void askTakeOver(spine::Safeguards& safeguards, UpdateController& updates, Takeover::Trigger& trigger,
                 uint64_t owedBytes, bool moved) {
  if (trigger.offered) return;
  // Set before asking, so a cancelled question also counts and is not put again with this trigger.
  trigger.offered = true;
  spine::Safeguards::Question question;
  question.title = moved ? "Reconnect from here" : "Use this copy";
  question.cost = Takeover::explanation(owedBytes);
  // QPointer turns null when the controller is destroyed, so a late answer does nothing.
  question.go = [to = QPointer<UpdateController>(&updates)](const spine::SafeguardAnswer& answer) {
    if (to) to->takeOver(answer);
  };
  // Bytes owed make it a question whose cost the person reads; none, a restart asked for nothing.
  safeguards.askRestart(spine::Safeguard::Kind::Restart,
                        owedBytes > 0 ? spine::Safeguard::Action::reconnectWithBytesOwed
                                      : spine::Safeguard::Action::reconnectIdle,
                        std::move(question));
}

}  // namespace pelk::app::updates
