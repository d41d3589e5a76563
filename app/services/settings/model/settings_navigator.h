// SettingsNavigator: the application's one record of where its windows were asked to go: the
// settings section shown, the team tab and the person selected there, the tab of a drive's
// settings, and the last place asked for, which the main window opens. Whoever asks sets the tab
// first and the place after it; watchers are told after every change.
//
// Ownership and threads: AppState makes one and hands it to the tray, the settings and the main
// window; every member is called on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/model/versions_ask.h"
#include "app/services/settings/model/window_ask.h"

namespace pelk::app::views {

class SettingsNavigator {
 public:
  SettingsSection section() const { return section_; }
  void setSection(SettingsSection section);
  TeamTab team() const { return team_; }
  void setTeam(TeamTab tab);
  const std::optional<std::string>& person() const { return person_; }
  void setPerson(std::optional<std::string> id);
  DriveTab driveTab() const { return drive_tab_; }
  void setDriveTab(DriveTab tab);
  // Applies a place asked for to the state above: a section, a team tab, a person (on the People
  // tab), a drive's tab (the drive itself is the window's to select); the account and the
  // create-drive sheet change nothing here. The pending ask is neither read nor cleared.
  void open(const WindowAsk& place);
  const std::optional<WindowAsk>& asked() const { return asked_; }
  void ask(WindowAsk place);
  // The ask, cleared: none when there was none.
  std::optional<WindowAsk> takeAsked();
  const std::optional<VersionsAsk>& versionsAsked() const { return versions_asked_; }
  void askVersions(VersionsAsk ask);
  void clearVersionsAsked();
  // Runs after each change, for the life of the navigator.
  void watch(std::function<void()> changed) { watchers_.push_back(std::move(changed)); }

 private:
  void changed();
  SettingsSection section_ = SettingsSection::general;
  TeamTab team_ = TeamTab::people;
  std::optional<std::string> person_;
  DriveTab drive_tab_ = DriveTab::general;
  std::optional<WindowAsk> asked_;
  std::optional<VersionsAsk> versions_asked_;
  std::vector<std::function<void()>> watchers_;
};

}  // namespace pelk::app::views
