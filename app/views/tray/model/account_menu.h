// The account menu's commands, shared by the tray's own account menu and the photo's context
// menu: Account, Settings… (Ctrl+,), Sign out when it is offered, and Quit PELK DRIVE (Ctrl+Q),
// with the divider above Sign out, or above Quit when there is no Sign out.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelk::app::views {

struct AccountMenuItem {
  enum class Command : uint8_t { accountSettings, settings, signOut, quit };

  std::string symbol;
  std::string title;  // also its identity
  bool divided = false;
  std::optional<std::string> shortcut;  // the key sequence in Qt's portable text ("Ctrl+Q")
  Command command = Command::accountSettings;
  bool operator==(const AccountMenuItem&) const = default;
};

std::vector<AccountMenuItem> accountMenuItems(bool offersSignOut);

// "accountSettings", "settings", "signOut", "quit".
std::string_view rawValue(AccountMenuItem::Command command);

// The highlight after an arrow key: with none, the first item (down) or the last (up); else the
// next or previous one, wrapping. `count` is at least 1.
int nextHighlight(std::optional<int> current, int step, int count);

}  // namespace pelk::app::views
