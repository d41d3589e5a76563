#include "app/services/settings/settings_call.h"

namespace pelk::app::views {

void SettingsCall::answer(const SettingsOutcome& outcome) {
  if (answered_) return;
  answered_ = true;
  outcome_ = outcome;
  emit finished(outcome_);
}

}  // namespace pelk::app::views
