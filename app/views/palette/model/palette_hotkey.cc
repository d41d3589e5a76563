/*
 * Converts a shortcut between its four forms: a key press, a PaletteHotkey value, stored JSON and
 * display text. A press enters through recorded; save writes what encode makes, and load reads it
 * back through decode. Failures to decode end in load, which answers a usable shortcut whatever
 * was stored.
 */
#include "app/views/palette/model/palette_hotkey.h"

#include <QKeySequence>
#include <nlohmann/json.hpp>

namespace pelk::app::views {

std::string PaletteHotkey::text(const PaletteHotkey& hotkey) {
  std::string out;
  if (hotkey.modifiers & kControl) out += "Ctrl+";
  if (hotkey.modifiers & kAlt) out += "Alt+";
  if (hotkey.modifiers & kShift) out += "Shift+";
  if (hotkey.modifiers & kSuper) out += "Super+";
  return out + hotkey.key;
}

std::string PaletteHotkey::searchHelp(bool registered, const PaletteHotkey& hotkey) {
  const std::string shown = text(hotkey);
  if (registered) return "Search your drives (" + shown + ")";
  return "Search your drives. " + shown + " is taken by another app, so search opens from here. Change it in Settings.";
}

std::string PaletteHotkey::encode(const PaletteHotkey& hotkey) {
  return nlohmann::json{{"keyCode", hotkey.keyCode}, {"modifiers", hotkey.modifiers}, {"key", hotkey.key}}.dump();
}

std::optional<PaletteHotkey> PaletteHotkey::decode(const std::string& json) {
  // With exceptions off, text that is not JSON gives a discarded value, which is no object and so
  // fails the next check.
  const auto value = nlohmann::json::parse(json, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto code = value.find("keyCode");
  const auto modifiers = value.find("modifiers");
  const auto key = value.find("key");
  if (code == value.end() || modifiers == value.end() || key == value.end()) return std::nullopt;
  // Negative and fractional numbers are refused here too, so the conversions below never change a
  // sign or cut a fraction.
  if (!code->is_number_unsigned() || !modifiers->is_number_unsigned() || !key->is_string()) return std::nullopt;
  // Without this, 4294967296 would narrow to keycode 0.
  if (code->get<uint64_t>() > UINT32_MAX) return std::nullopt;
  // Unknown modifier bits are masked off rather than refused: 0x130000 loads as 0x120000, Shift
  // and Super.
  return PaletteHotkey{code->get<uint32_t>(), modifiers->get<uint64_t>() & kKept, key->get<std::string>()};
}

PaletteHotkey PaletteHotkey::load(const desktop::Defaults& defaults) {
  if (auto stored = defaults.textValue(kStoredAt))
    if (auto hotkey = decode(*stored)) return *hotkey;
  return {};
}

void PaletteHotkey::save(desktop::Defaults& defaults, const PaletteHotkey& hotkey) {
  (void)defaults.set(kStoredAt, encode(hotkey));
}

std::optional<PaletteHotkey> PaletteHotkey::recorded(uint32_t keyCode, int qtKey, int qtModifiers) {
  switch (qtKey) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R: case Qt::Key_CapsLock:
    case Qt::Key_NumLock: case Qt::Key_ScrollLock: case Qt::Key_unknown: case 0:
      return std::nullopt;
    default:
      break;
  }
  uint64_t modifiers = 0;
  if (qtModifiers & Qt::ShiftModifier) modifiers |= kShift;
  if (qtModifiers & Qt::ControlModifier) modifiers |= kControl;
  if (qtModifiers & Qt::AltModifier) modifiers |= kAlt;
  if (qtModifiers & Qt::MetaModifier) modifiers |= kSuper;
  // Space and Return are spelled out because the general branch would give "SPACE" and "RETURN".
  // Keypad Enter shares the name Return, while keyCode still tells the two keys apart.
  std::string key;
  if (qtKey == Qt::Key_Space) key = "Space";
  else if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) key = "Return";
  else key = QKeySequence(qtKey).toString(QKeySequence::PortableText).toUpper().toStdString();
  // A key Qt has no name for still gets a visible label.
  if (key.empty()) key = "?";
  return PaletteHotkey{keyCode, modifiers, key};
}

}  // namespace pelk::app::views
