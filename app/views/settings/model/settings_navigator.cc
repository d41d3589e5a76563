/*
 * Holds which settings place is shown and what was asked for, and calls the watchers in turn after
 * a change. The setters tell them even when the value is the same.
 */
#include "app/views/settings/model/settings_navigator.h"

namespace pelk::app::views {

void SettingsNavigator::setSection(SettingsSection section) {
  section_ = section;
  changed();
}

void SettingsNavigator::setDriveTab(DriveTab tab) {
  drive_tab_ = tab;
  changed();
}

void SettingsNavigator::ask(WindowAsk place) {
  asked_ = std::move(place);
  changed();
}

std::optional<WindowAsk> SettingsNavigator::takeAsked() {
  std::optional<WindowAsk> taken = std::move(asked_);
  // A moved-from optional still holds a value, so it is emptied before the watchers run.
  asked_.reset();
  if (taken) changed();
  return taken;
}

void SettingsNavigator::askVersions(VersionsAsk ask) {
  versions_asked_ = std::move(ask);
  changed();
}

void SettingsNavigator::clearVersionsAsked() {
  if (!versions_asked_) return;
  versions_asked_.reset();
  changed();
}

void SettingsNavigator::changed() {
  for (const auto& w : watchers_) w();
}

}  // namespace pelk::app::views
