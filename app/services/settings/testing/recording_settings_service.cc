/*
 * Hands out queued organization loads one at a time, and routes notification changes through
 * saveNotification when `defaults` is set.
 */
#include "app/services/settings/testing/recording_settings_service.h"

#include "app/services/settings/model/org_state.h"
#include "app/services/settings/notification_setting.h"

namespace pelk::app::views::testing {

std::set<SettingsSoon> RecordingSettingsService::soon() const { return liveSoon(servesMoves); }

bool RecordingSettingsService::answerOrganization(const OrgState& state) {
  if (organizationLoads.empty()) return false;
  // Taken off the queue before it runs, so a load the callback itself starts is queued behind the
  // rest and waits for the next answer.
  auto loaded = std::move(organizationLoads.front());
  organizationLoads.erase(organizationLoads.begin());
  if (loaded) loaded(state);
  return true;
}

void RecordingSettingsService::setNotification(NotificationKind kind, bool on, SettingsAnswer a) {
  calls.push_back("setNotification");
  if (!defaults) {
    answerLater(std::move(a), SettingsOutcome::done(""));
    return;
  }
  answerLater(std::move(a), saveNotification(*defaults, kind, on));
}

}  // namespace pelk::app::views::testing
