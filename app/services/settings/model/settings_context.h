// SettingsContext: who is looking at a settings page and in what state the connection is, the part
// of the settings snapshot that every page reads. Equal when every field is.
//
// Thread-safety: a plain value.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/services/settings/model/team_role.h"

namespace pelk::app::views {

struct SettingsContext {
  TeamRole role = TeamRole::member;
  std::string orgName;
  std::string myName;
  bool signedIn = false;
  bool online = false;
  bool answering = false;   // the daemon has answered the transfers or the drive list once
  bool teamLoaded = false;  // the drive list has had the daemon's answer
  std::optional<std::chrono::system_clock::time_point> lastUpdated;  // when this device went offline

  bool operator==(const SettingsContext&) const = default;
};

}  // namespace pelk::app::views
