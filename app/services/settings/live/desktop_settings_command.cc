/*
 * Picks a command line for a settings place, and words the sentence for when there is none.
 * Notifications and startup applications are looked up by desktop name in a fixed table; storage
 * tries two programs in turn, whatever the desktop. Nothing is run here: the caller's `installed`
 * decides what counts as present, and the caller starts the command.
 */
#include "app/services/settings/live/desktop_settings_command.h"

#include <algorithm>

namespace pelk::app::views {
namespace {

// `command` is the program and then its arguments; it must not be empty, since firstInstalled
// tests its first element.
struct DesktopProgram {
  std::string_view desktop;
  std::vector<std::string> command;
};

const std::vector<DesktopProgram>& notificationPrograms() {
  static const std::vector<DesktopProgram> programs = {
      {"GNOME", {"gnome-control-center", "notifications"}},
      {"KDE", {"systemsettings", "kcm_notifications"}},
      {"XFCE", {"xfce4-notifyd-config"}},
      {"X-Cinnamon", {"cinnamon-settings", "notifications"}},
      {"MATE", {"mate-notification-properties"}},
      {"LXQt", {"lxqt-config-notificationd"}},
  };
  return programs;
}

const std::vector<DesktopProgram>& startupPrograms() {
  static const std::vector<DesktopProgram> programs = {
      {"GNOME", {"gnome-session-properties"}},
      {"KDE", {"systemsettings", "kcm_autostart"}},
      {"XFCE", {"xfce4-session-settings"}},
      {"X-Cinnamon", {"cinnamon-settings", "startup"}},
      {"MATE", {"mate-session-properties"}},
      {"LXQt", {"lxqt-config-session"}},
  };
  return programs;
}

// Splits on colons and skips empty names: "ubuntu:GNOME" gives "ubuntu" and "GNOME", and "" gives
// nothing. The views point into `desktops`, so its text must outlive them.
std::vector<std::string_view> named(std::string_view desktops) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at <= desktops.size()) {
    const size_t end = std::min(desktops.find(':', at), desktops.size());
    if (end > at) out.push_back(desktops.substr(at, end - at));
    // Steps past the colon; after the last name this is size + 1, which ends the loop.
    at = end + 1;
  }
  return out;
}

std::optional<std::vector<std::string>> firstInstalled(const std::vector<DesktopProgram>& programs,
                                                       std::string_view desktops,
                                                       const std::function<bool(const std::string&)>& installed) {
  // Desktops are the outer loop so that their order decides, not the table's. A desktop whose
  // program is not installed gives way to the next one named.
  for (std::string_view desktop : named(desktops))
    for (const DesktopProgram& p : programs)
      if (p.desktop == desktop && installed(p.command.front())) return p.command;
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> desktopSettingsCommand(
    SystemSettingsPlace place, std::string_view desktops, const std::function<bool(const std::string&)>& installed,
    const std::string& home) {
  switch (place) {
    case SystemSettingsPlace::notifications:
      return firstInstalled(notificationPrograms(), desktops, installed);
    case SystemSettingsPlace::loginItems:
      return firstInstalled(startupPrograms(), desktops, installed);
    case SystemSettingsPlace::storage:
      if (installed("baobab")) return std::vector<std::string>{"baobab", home};
      if (installed("xdg-open")) return std::vector<std::string>{"xdg-open", home};
      return std::nullopt;
    // These places have no program, so they get no command, and noDesktopSettingsSentence gives
    // them its Privacy sentence.
    case SystemSettingsPlace::finderExtension:
    case SystemSettingsPlace::filesAndFolders:
      break;
  }
  return std::nullopt;
}

std::string noDesktopSettingsSentence(SystemSettingsPlace place) {
  switch (place) {
    case SystemSettingsPlace::notifications:
      return "PELK DRIVE can\u2019t open Notifications on this desktop. Look for them in your desktop\u2019s settings.";
    case SystemSettingsPlace::loginItems:
      return "PELK DRIVE can\u2019t open Startup Applications on this desktop. Look for them in your desktop\u2019s "
             "settings.";
    case SystemSettingsPlace::storage:
      return "PELK DRIVE can\u2019t open a place to free up space on this desktop. Remove files you don\u2019t need "
             "from your home folder.";
    case SystemSettingsPlace::finderExtension:
    case SystemSettingsPlace::filesAndFolders:
      break;
  }
  return "PELK DRIVE can\u2019t open Privacy on this desktop. Look for it in your desktop\u2019s settings.";
}

}  // namespace pelk::app::views
