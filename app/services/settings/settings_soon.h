#pragma once
// The features a page draws as "Coming soon" instead of a working control (SettingsSoon), the places
// of the desktop's Settings a page can open (SystemSettingsPlace), and which features the running
// service still lacks.
//
// Thread-safety: plain values and pure functions.
#include <QObject>

#include <optional>
#include <set>
#include <string_view>

namespace pelk::app::views::settings_kinds {
Q_NAMESPACE

enum class SettingsSoon {
  driveMove,
  whoCanOpen,
  retire,
  defaultDisk,
  askManager,
  accountWeb,
  renameOrg,
  mark,
  orgDefaults,
  linkPolicy,
  transferOwnership,
  billing,
};
Q_ENUM_NS(SettingsSoon)

enum class SystemSettingsPlace { loginItems, notifications, finderExtension, filesAndFolders, storage };
Q_ENUM_NS(SystemSettingsPlace)

}  // namespace pelk::app::views::settings_kinds

namespace pelk::app::views {

using settings_kinds::SettingsSoon;
using settings_kinds::SystemSettingsPlace;

// The case names.
std::string_view rawValue(SettingsSoon soon);
std::string_view rawValue(SystemSettingsPlace place);
// Exactly one of the case names (case-sensitive); anything else is none.
std::optional<SettingsSoon> settingsSoonFromRaw(std::string_view raw);
std::optional<SystemSettingsPlace> systemSettingsPlaceFromRaw(std::string_view raw);

// What the running service cannot do yet: always the nine features no version serves, and the two
// that need store moves once the daemon is known not to serve them (`servesMoves` false; unknown,
// none, adds nothing, so a daemon still starting is not taken for an old one). Who can open a drive
// is always served.
std::set<SettingsSoon> liveSoon(std::optional<bool> servesMoves);

}  // namespace pelk::app::views
