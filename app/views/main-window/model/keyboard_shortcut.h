// KeyboardShortcut: a shortcut as a key cap shows it. On Linux the modifiers are words joined to
// the key by "+" in the desktop's order, "Ctrl", "Alt", "Shift" (the command key of other desktops
// is Ctrl here, so Ctrl+, opens the settings and Ctrl+Q quits); the key is "↩" for Return, "⌫"
// for Backspace, "Space", "Esc", or its character upper-cased. Shortcuts are written in Qt's
// portable key-sequence text ("Ctrl+Shift+K"), the form QML's Shortcut and Action take.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::app::views {

struct KeyboardShortcut {
  std::string key;  // "Q", ",", "Return", "Backspace", "Space", "Escape", ...
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool operator==(const KeyboardShortcut&) const = default;

  // "Ctrl+Q" and the like; none for an empty text, a modifier this reads nothing of, or no key.
  static std::optional<KeyboardShortcut> parse(std::string_view portable);
  // "Ctrl+Shift+K", "Ctrl+,", "Alt+Space", "Esc".
  std::string label() const;
};

}  // namespace pelk::app::views
