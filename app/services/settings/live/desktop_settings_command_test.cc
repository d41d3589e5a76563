// The program each desktop opens a settings place with, over desktops named as XDG_CURRENT_DESKTOP
// names them and the programs installed or not: a command, or none (the page then shows the
// place's sentence).
#include "app/services/settings/live/desktop_settings_command.h"

#include <gtest/gtest.h>

#include <set>

namespace pelk::app::views {
namespace {

using P = SystemSettingsPlace;
using Command = std::optional<std::vector<std::string>>;

TEST(DesktopSettingsCommand, TheFirstNamedDesktopWithItsProgramInstalled) {
  const std::set<std::string> everything = {"gnome-control-center", "gnome-session-properties", "systemsettings",
                                            "xfce4-notifyd-config", "xfce4-session-settings", "cinnamon-settings",
                                            "mate-notification-properties", "mate-session-properties",
                                            "lxqt-config-notificationd", "lxqt-config-session", "baobab", "xdg-open"};
  const std::set<std::string> bare = {"xdg-open"};
  const std::set<std::string> nothing = {};
  const struct {
    const char* desktops;
    P place;
    const std::set<std::string>& installed;
    Command command;
  } cases[] = {
      {"GNOME", P::notifications, everything, std::vector<std::string>{"gnome-control-center", "notifications"}},
      {"ubuntu:GNOME", P::notifications, everything, std::vector<std::string>{"gnome-control-center", "notifications"}},
      {"KDE", P::notifications, everything, std::vector<std::string>{"systemsettings", "kcm_notifications"}},
      {"XFCE", P::notifications, everything, std::vector<std::string>{"xfce4-notifyd-config"}},
      {"X-Cinnamon", P::notifications, everything, std::vector<std::string>{"cinnamon-settings", "notifications"}},
      {"MATE", P::notifications, everything, std::vector<std::string>{"mate-notification-properties"}},
      {"LXQt", P::notifications, everything, std::vector<std::string>{"lxqt-config-notificationd"}},
      {"XFCE", P::notifications, bare, std::nullopt},
      {"", P::notifications, everything, std::nullopt},
      {"Openbox", P::notifications, everything, std::nullopt},
      // Names are whole: not a prefix, not another case.
      {"GNOME-Flashback", P::notifications, everything, std::nullopt},
      {"gnome", P::notifications, everything, std::nullopt},
      // A desktop with no program of its own gives way to the next one named.
      {"Budgie:GNOME", P::notifications, everything, std::vector<std::string>{"gnome-control-center", "notifications"}},
      {"GNOME", P::loginItems, everything, std::vector<std::string>{"gnome-session-properties"}},
      {"KDE", P::loginItems, everything, std::vector<std::string>{"systemsettings", "kcm_autostart"}},
      {"XFCE", P::loginItems, everything, std::vector<std::string>{"xfce4-session-settings"}},
      {"X-Cinnamon", P::loginItems, everything, std::vector<std::string>{"cinnamon-settings", "startup"}},
      {"MATE", P::loginItems, everything, std::vector<std::string>{"mate-session-properties"}},
      {"LXQt", P::loginItems, everything, std::vector<std::string>{"lxqt-config-session"}},
      {"GNOME", P::loginItems, bare, std::nullopt},
      // Storage is the same everywhere: the analyser, else the home folder, else nothing.
      {"", P::storage, everything, std::vector<std::string>{"baobab", "/home/someone"}},
      {"KDE", P::storage, bare, std::vector<std::string>{"xdg-open", "/home/someone"}},
      {"KDE", P::storage, nothing, std::nullopt},
      {"GNOME", P::filesAndFolders, everything, std::nullopt},
      {"GNOME", P::finderExtension, everything, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto installed = [&](const std::string& program) { return c.installed.contains(program); };
    EXPECT_EQ(desktopSettingsCommand(c.place, c.desktops, installed, "/home/someone"), c.command)
        << c.desktops << " " << rawValue(c.place);
  }
}

}  // namespace
}  // namespace pelk::app::views
