/*
 * Reads a shortcut from its written form and writes the label a key cap shows. The label takes its
 * modifiers in a fixed order, so "Shift+Ctrl+K" reads back as "Ctrl+Shift+K".
 */
#include "app/views/main-window/model/keyboard_shortcut.h"

#include <cctype>

namespace pelk::app::views {

std::optional<KeyboardShortcut> KeyboardShortcut::parse(std::string_view text) {
  KeyboardShortcut s;
  // Every "+" but a trailing one separates (so "Ctrl++" is Ctrl and the plus key).
  while (true) {
    // Searching from 1 lets a leading plus be the key: "Ctrl++" leaves "+", while "Ctrl+" leaves
    // nothing and fails below.
    const size_t plus = text.find('+', 1);
    if (plus == std::string_view::npos) break;
    const std::string_view part = text.substr(0, plus);
    if (part == "Ctrl") s.ctrl = true;
    else if (part == "Alt") s.alt = true;
    else if (part == "Shift") s.shift = true;
    else return std::nullopt;
    text.remove_prefix(plus + 1);
  }
  if (text.empty()) return std::nullopt;
  s.key = std::string(text);
  return s;
}

std::string KeyboardShortcut::label() const {
  std::string out;
  if (ctrl) out += "Ctrl+";
  if (alt) out += "Alt+";
  if (shift) out += "Shift+";
  if (key == "Return" || key == "Enter") return out + "\u21A9";
  if (key == "Backspace") return out + "\u232B";
  if (key == "Space") return out + "Space";
  if (key == "Escape" || key == "Esc") return out + "Esc";
  // toupper is undefined for most negative values, hence the cast.
  if (key.size() == 1) return out + static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  return out + key;
}

}  // namespace pelk::app::views
