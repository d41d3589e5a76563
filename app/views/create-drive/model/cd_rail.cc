/*
 * Judges steps by their order in CDStep, so reordering that enum changes reachability, bar tones
 * and labels together.
 */
#include "app/views/create-drive/model/cd_rail.h"

namespace pelk::app::views::createdrive {

bool stepReachable(CDStep step, CDStep at, bool named, bool locked) {
  if (step == at) return true;
  if (locked) return false;
  // At access without a name, colour passes but review does not.
  return !(step > at && !named);
}

CDBar barOf(CDStep step, CDStep at) {
  if (step < at) return CDBar::done;
  return step == at ? CDBar::current : CDBar::ahead;
}

std::string stepLabel(CDStep step) {
  return std::string(stepTitle(step)) + ", step " + std::to_string(static_cast<int>(step) + 1) + " of " +
         std::to_string(kCDSteps.size());
}

}  // namespace pelk::app::views::createdrive
