/*
 * Turns Base64 text into bytes six bits at a time, one loop serving both alphabets. The two public
 * functions differ in the alphabet they choose and in what they do about padding before that loop
 * runs.
 */
#include "tools/gateway-standin/base64_text.h"

namespace pelk::standin {
namespace {

int value_of(char c, bool url) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == (url ? '-' : '+')) return 62;
  if (c == (url ? '_' : '/')) return 63;
  return -1;
}

std::optional<std::vector<uint8_t>> decode(std::string_view text, bool url) {
  // One character left over after the groups of four holds six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = value_of(c, url);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> base64url_decode(std::string_view text) { return decode(text, true); }

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two "=" come off, so a third reaches decode and is refused. "AQ==" becomes "AQ", whose
  // bits 000000 010000 give the single byte 0x01.
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') pad++;
  return decode(text.substr(0, text.size() - pad), false);
}

}  // namespace pelk::standin
