/*
 * Checks a label in a fixed order and answers with the first problem found, so a label with
 * several faults gets one reason. Length comes last, after the scan that counts the characters.
 */
#include "smb/adapter/service/share_name_rules.h"

#include <unicode/utf8.h>

#include "platform/text.h"
#include "platform/unicode.h"
#include "smb/server/state/config_handle.h"

namespace pelk::smb::adapter {
namespace {

constexpr std::string_view kRefusedCharacters = "\\/:*?\"<>|[]+=;,";

bool is_control(UChar32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<std::string> share_name_problem(std::string_view label) {
  // Must come first: U8_NEXT gives a negative value for malformed bytes, which is_control would
  // report as a control character.
  if (!platform::is_valid_utf8(label)) return std::string("it is not UTF-8 text");
  if (!validate_share_name(label).ok()) return std::string("IPC$ is the server's own share");
  size_t characters = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(label.data());
  const auto length = static_cast<int32_t>(label.size());
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    ++characters;
    if (is_control(c)) return std::string("it holds a control character");
    // Without the ASCII test the cast could cut a wider character down to a refused one: U+012F
    // would become "/".
    if (c < 0x80 && kRefusedCharacters.find(static_cast<char>(c)) != std::string_view::npos) {
      return "it holds the character " + platform::quoted(std::string(1, static_cast<char>(c)));
    }
  }
  // Counts code points, so 80 two-byte letters (160 bytes) pass.
  if (characters > kLongestShareName) return "it is longer than " + std::to_string(kLongestShareName) + " characters";
  return std::nullopt;
}

}  // namespace pelk::smb::adapter
