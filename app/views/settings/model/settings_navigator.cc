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

void SettingsNavigator::changed() {
  for (const auto& w : watchers_) w();
}

}  // namespace pelk::app::views
