#include "app/views/palette/model/palette_hotkey.h"

namespace pelk::app::views {

std::string PaletteHotkey::text(const PaletteHotkey& hotkey) {
  std::string out;
  if (hotkey.modifiers & kControl) out += "Ctrl+";
  if (hotkey.modifiers & kAlt) out += "Alt+";
  if (hotkey.modifiers & kShift) out += "Shift+";
  // The command key has no key of its own here; it reads as Ctrl, once.
  if ((hotkey.modifiers & kCommand) && !(hotkey.modifiers & kControl)) out += "Ctrl+";
  return out + hotkey.key;
}

std::string PaletteHotkey::searchHelp(bool registered, const PaletteHotkey& hotkey) {
  const std::string shown = text(hotkey);
  if (registered) return "Search your drives (" + shown + ")";
  return "Search your drives. " + shown + " is taken by another app, so search opens from here. Change it in Settings.";
}

}  // namespace pelk::app::views
