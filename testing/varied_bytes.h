// varied: n bytes that do not repeat (so a drive cuts them into blocks of their own that neither
// dedupe nor compress), the same for the same seed on every run: a xorshift stream from the seed.
// Thread-safety: a pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelk::testing {

inline std::string varied(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

}  // namespace pelk::testing
