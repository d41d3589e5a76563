// What the dispatch fuzz target and its seed writer agree on: the selector bits of an input and
// the session the connection holds. Thread-safety: constants and a pure function.
#pragma once

#include <array>
#include <cstdint>

#include "smb/protocol/auth/secret_key.h"

namespace pelk::smb::fuzz_dispatch {

// Selector bit 0: sign each request of a frame with the session's key; bits 1-2: the dialect.
inline constexpr uint8_t kSignRequests = 1;
inline constexpr uint8_t kNoDialect = 0 << 1;
inline constexpr uint8_t kSmb210 = 1 << 1;
inline constexpr uint8_t kSmb300 = 2 << 1;
inline constexpr uint8_t kSmb311 = 3 << 1;

inline constexpr uint64_t kSessionId = 5;
inline constexpr uint32_t kTreeId = 1;

inline SecretKey session_key() {
  std::array<uint8_t, 16> raw;
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(0x40 + i);
  return SecretKey(raw);
}

}  // namespace pelk::smb::fuzz_dispatch
