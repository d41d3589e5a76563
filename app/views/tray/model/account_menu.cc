/*
 * Builds the account menu's rows in display order, gives each command a text name, and moves the
 * highlight by row count alone.
 */
#include "app/views/tray/model/account_menu.h"

namespace pelk::app::views {

std::vector<AccountMenuItem> accountMenuItems(bool offersSignOut) {
  using C = AccountMenuItem::Command;
  std::vector<AccountMenuItem> items = {
      {"person.crop.circle", "Account", false, std::nullopt, C::accountSettings},
      {"gearshape", "Settings\u2026", false, "Ctrl+,", C::settings},
  };
  if (offersSignOut) items.push_back({"rectangle.portrait.and.arrow.right", "Sign out", true, std::nullopt, C::signOut});
  items.push_back({"power", "Quit PELK DRIVE", !offersSignOut, "Ctrl+Q", C::quit});
  return items;
}

std::string_view rawValue(AccountMenuItem::Command command) {
  switch (command) {
    case AccountMenuItem::Command::accountSettings: return "accountSettings";
    case AccountMenuItem::Command::settings: return "settings";
    case AccountMenuItem::Command::signOut: return "signOut";
    case AccountMenuItem::Command::quit: return "quit";
  }
  // Reached only by a value outside the enum, as the switch returns for each enumerator.
  return "accountSettings";
}

int nextHighlight(std::optional<int> current, int step, int count) {
  if (!current) return step > 0 ? 0 : count - 1;
  // C++ remainders keep the dividend's sign, so count is added back: from 0, step -1, count 4
  // gives -1, then 3.
  return ((*current + step) % count + count) % count;
}

}  // namespace pelk::app::views
