// MenuEntry: one entry of any context menu of the main window or the tray, built as plain lists by
// pure functions and drawn by EntryMenu; and the divider rules every menu passes through.
//
// Thread-safety: plain values; `run` is called on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelk::app::views {

struct MenuEntry {
  enum class Kind { verb, divider };

  std::string id;  // unique within a menu; a divider's begins with "-"
  Kind kind = Kind::verb;
  std::string title;                 // empty for a divider
  std::optional<std::string> symbol;  // a symbol name drawn before the title
  bool enabled = true;
  bool destructive = false;
  std::optional<std::string> shortcut;  // the key sequence, in Qt's portable text ("Return")
  std::function<void()> run = [] {};

  static MenuEntry verb(std::string id, std::string title, std::optional<std::string> symbol, bool enabled,
                        std::function<void()> run);
  static MenuEntry divider(std::string id);
};

// Without dividers that lead, follow another divider, or trail.
std::vector<MenuEntry> tidy(std::vector<MenuEntry> entries);

}  // namespace pelk::app::views
