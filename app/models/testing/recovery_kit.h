// Recovery Kit keys made from the key's layout, for tests: a version, a secret and the check byte
// laid out as 28 data characters, each group of four followed by its check character, written in
// groups joined by "-". The check byte can be spoilt (so only the whole-key check fails) and any
// group's check character can be left as it falls.
// Thread-safety: pure.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/models/recovery_key.h"

namespace pelk::app::models::testing {

struct KitOptions {
  uint8_t version = 1;
  bool spoilCheckByte = false;
};

inline std::string kitKey(std::span<const uint8_t, 16> secret, KitOptions options = {}) {
  uint8_t check = RecoveryKey::keyCheck(options.version, secret);
  if (options.spoilCheckByte) check ^= 0x01;
  std::array<uint8_t, 140> bits{};
  size_t at = 0;
  auto put = [&](unsigned value, int width) {
    for (int b = width - 1; b >= 0; --b) bits[at++] = (value >> b) & 1;
  };
  put(options.version, 4);
  for (uint8_t byte : secret) put(byte, 8);
  put(check, 8);
  std::string text;
  for (size_t g = 0; g < 7; ++g) {
    std::array<uint8_t, 4> values{};
    for (size_t k = 0; k < 4; ++k) {
      for (size_t b = 0; b < 5; ++b) values[k] = static_cast<uint8_t>((values[k] << 1) | bits[(4 * g + k) * 5 + b]);
      text += kRecoveryAlphabet[values[k]];
    }
    text += kRecoveryAlphabet[RecoveryKey::groupCheck(values)];
    if (g < 6) text += '-';
  }
  return text;
}

inline std::array<uint8_t, 16> secretOf(uint8_t first) {
  std::array<uint8_t, 16> s{};
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(first + i);
  return s;
}

}  // namespace pelk::app::models::testing
