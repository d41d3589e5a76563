// WindowAsk: an application-wide request to show a place of the main window (a settings section,
// the account, a team tab, a person, a drive's settings at a tab, the create-drive sheet), with the
// tabs and sections it names. Requests compare and hash by case and payload.
//
// Thread-safety: plain values.
#pragma once

#include <string>
#include <variant>

#include "app/services/settings/model/team_tab.h"

namespace pelk::app::views {

enum class SettingsSection { general, storage, updates, support };
enum class DriveTab { general, device, access, danger };

struct WindowAsk {
  struct Settings {
    SettingsSection section = SettingsSection::general;
    bool operator==(const Settings&) const = default;
  };
  struct Account {
    bool operator==(const Account&) const = default;
  };
  struct Team {
    TeamTab tab = TeamTab::people;
    bool operator==(const Team&) const = default;
  };
  struct Person {
    std::string id;
    bool operator==(const Person&) const = default;
  };
  struct Drive {
    std::string id;
    DriveTab tab = DriveTab::general;
    bool operator==(const Drive&) const = default;
  };
  struct NewDrive {
    bool operator==(const NewDrive&) const = default;
  };

  std::variant<Settings, Account, Team, Person, Drive, NewDrive> place;
  bool operator==(const WindowAsk&) const = default;
};

}  // namespace pelk::app::views
