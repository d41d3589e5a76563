/*
 * Decides whether the alert column appears and what its lines hold: alertColumn filters the
 * refusal and the reach, checks that something is left to say, then has alertLines drop the
 * ended-session line under a reach that wants sign-in.
 */
#include "app/views/main-window/model/alert_column.h"

namespace pelk::app::views {

AlertLines alertLines(const std::optional<Reach>& reach, bool sessionEnded, const std::optional<std::string>& refusal) {
  AlertLines lines;
  lines.reach = reach;
  lines.sessionEnded = sessionEnded && !(reach && reach->wantsSignIn());
  lines.refusal = refusal;
  return lines;
}

std::optional<AlertLines> alertColumn(const AlertInputs& in) {
  std::optional<std::string> refusal;
  if (!in.questionOpen && !in.refusal.empty()) refusal = in.refusal;
  std::optional<Reach> reach;
  if (in.currentReach && in.currentReach->state == Reach::State::denied && in.currentReach->isTrouble())
    reach = in.currentReach;
  // The room and extension notices count here although AlertLines has no field for them, so a
  // column can come back with empty lines.
  if (!in.sessionEnded && !refusal && !reach && !in.roomMessage && !in.extensionOff && !in.agentsDown)
    return std::nullopt;
  AlertLines lines = alertLines(reach, in.sessionEnded, refusal);
  lines.agents = in.agentsDown;
  return lines;
}

}  // namespace pelk::app::views
