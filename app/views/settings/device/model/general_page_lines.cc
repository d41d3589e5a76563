/*
 * Picks the General page's sentences from the login state, the notice kind and the latest outcome,
 * with no state of its own.
 */
#include "app/views/settings/device/model/general_page_lines.h"

namespace pelk::app::views {

std::string loginCaption(DeviceSettingsState::Login login, bool effectiveOn) {
  switch (login) {
    case DeviceSettingsState::Login::offInSystem:
      return "Turned off in Settings.";
    case DeviceSettingsState::Login::needsApproval:
      return "Waiting for your approval in Settings";
    case DeviceSettingsState::Login::on:
    case DeviceSettingsState::Login::off:
      break;
  }
  // For on and off the switch as shown decides, not the login state: off with effectiveOn true
  // still says the drives are ready.
  return effectiveOn ? "Your drives are ready before you open an app"
                     : "PELK DRIVE opens when you open it. Drives stay unmounted until then.";
}

std::string notificationTitle(NotificationKind kind) {
  switch (kind) {
    case NotificationKind::deviceWantsToJoin:
      return "A device wants to join";
    case NotificationKind::saveLanded:
      return "A save finished landing";
    case NotificationKind::lowOnRoom:
      return "This device is running out of room";
    case NotificationKind::updateReady:
      break;
  }
  return "An update is ready";
}

std::optional<std::string> generalLastNotice(const std::optional<SettingsOutcome>& outcome,
                                             const std::optional<std::string>& saveError) {
  // An outcome that did not succeed hides the save error. One that did, such as a started one, is
  // passed over, so a save error still shows.
  if (outcome && !outcome->succeeded()) return outcome->text();
  return saveError;
}

}  // namespace pelk::app::views
