// PaletteHotkey: the keyboard shortcut that opens the search palette from any application, its
// default (Ctrl+Shift+Space), its display text and the help text of the tray's search button.
// Modifiers are kept as the bits the stored form uses: shift 0x20000, control 0x40000, alt
// 0x80000, the command key 0x100000.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <string>

namespace pelk::app::views {

struct PaletteHotkey {
  static constexpr uint64_t kShift = 0x20000;
  static constexpr uint64_t kControl = 0x40000;
  static constexpr uint64_t kAlt = 0x80000;
  static constexpr uint64_t kCommand = 0x100000;

  uint32_t keyCode = 49;
  uint64_t modifiers = kControl | kShift;
  std::string key = "Space";
  bool operator==(const PaletteHotkey&) const = default;

  // The modifiers that are set, always control, alt, shift, then the command key (which is Ctrl
  // here too), each followed by "+", then the key: "Ctrl+Shift+Space".
  static std::string text(const PaletteHotkey& hotkey);
  // Registered: "Search your drives (" + text + ")"; otherwise the sentence that says the
  // shortcut is taken and search opens from here.
  static std::string searchHelp(bool registered, const PaletteHotkey& hotkey);
};

}  // namespace pelk::app::views
