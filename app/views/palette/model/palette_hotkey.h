// PaletteHotkey: the keyboard shortcut that opens the search palette from any application, its
// default (Ctrl+Shift+Space), its display text, its stored form and the help text of the tray's
// search button. The key is an X keycode (space 65, Return 36, Escape 9). Modifiers are kept as
// the bits the stored form uses: shift 0x20000, control 0x40000, alt 0x80000, Super 0x100000; no
// other bit is kept.
//
// Thread-safety: plain values and pure functions; load and save read and write the defaults given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/desktop/defaults.h"

namespace pelk::app::views {

struct PaletteHotkey {
  static constexpr uint64_t kShift = 0x20000;
  static constexpr uint64_t kControl = 0x40000;
  static constexpr uint64_t kAlt = 0x80000;
  static constexpr uint64_t kSuper = 0x100000;
  static constexpr uint64_t kKept = kShift | kControl | kAlt | kSuper;
  // A shortcut needs one of these, or it would swallow typing.
  static constexpr uint64_t kNeeded = kControl | kAlt | kSuper;
  static constexpr uint32_t kSpace = 65;
  static constexpr uint32_t kReturn = 36;
  static constexpr uint32_t kEscape = 9;
  static constexpr const char* kStoredAt = "paletteHotkey";

  uint32_t keyCode = kSpace;
  uint64_t modifiers = kControl | kShift;
  std::string key = "Space";
  bool operator==(const PaletteHotkey&) const = default;

  // The modifiers that are set, always Ctrl, Alt, Shift, then Super, each followed by "+", then
  // the key: "Ctrl+Shift+Space".
  static std::string text(const PaletteHotkey& hotkey);
  // Registered: "Search your drives (" + text + ")"; otherwise the sentence that says the
  // shortcut is taken and search opens from here.
  static std::string searchHelp(bool registered, const PaletteHotkey& hotkey);

  // The compact JSON object {"keyCode", "modifiers", "key"}; decoding takes the members in any
  // order and answers none for anything else (a member missing or of another type).
  static std::string encode(const PaletteHotkey& hotkey);
  static std::optional<PaletteHotkey> decode(const std::string& json);
  // The stored shortcut, or the default when none is stored or it does not decode.
  static PaletteHotkey load(const desktop::Defaults& defaults);
  static void save(desktop::Defaults& defaults, const PaletteHotkey& hotkey);

  // A key pressed while recording: its X keycode, its Qt key (from the keysym, whatever the held
  // modifiers made of its text) and the held Qt modifiers. None for a press of a modifier alone.
  // The key reads "Space", "Return", or the key's name in capitals; modifiers outside the kept
  // four (Caps Lock, Num Lock, the keypad) are dropped.
  static std::optional<PaletteHotkey> recorded(uint32_t keyCode, int qtKey, int qtModifiers);
};

}  // namespace pelk::app::views
