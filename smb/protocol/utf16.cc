/*
 * Converts between UTF-16LE bytes, 16-bit units and UTF-8, handling byte order here and leaving
 * surrogates and ill-formed text to the platform functions.
 */
#include "smb/protocol/utf16.h"

#include "platform/unicode.h"

namespace pelk::smb {

std::optional<std::vector<uint16_t>> utf16le_to_units(std::span<const uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::vector<uint16_t> units(bytes.size() / 2);
  // The low byte comes first: bytes 3D D8 make the unit 0xD83D.
  for (size_t i = 0; i < units.size(); ++i) units[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return units;
}

std::optional<std::string> units_to_utf8_strict(std::span<const uint16_t> units) {
  // The view borrows the units without copying, so they must stay alive through the call.
  return platform::utf16_to_utf8_strict(
      std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
}

std::string utf16le_to_string(std::span<const uint8_t> bytes) {
  auto units = utf16le_to_units(bytes);
  if (!units) return "";
  return platform::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(units->data()), units->size()));
}

std::vector<uint8_t> utf16le(std::string_view text) {
  const std::u16string units = platform::utf8_to_utf16(text);
  std::vector<uint8_t> out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    // Low byte, then high: U+20AC becomes AC 20.
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

}  // namespace pelk::smb
