// Little-endian fields read and written in place in whole SMB2 messages, where dispatch looks at a
// response or patches a request without parsing it again (status, NextCommand, the ids).
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelk::smb::message_fields {

inline constexpr size_t kStatus = 8;
inline constexpr size_t kCommand = 12;
inline constexpr size_t kFlags = 16;
inline constexpr size_t kNextCommand = 20;
inline constexpr size_t kMessageId = 24;
inline constexpr size_t kAsyncId = 32;
inline constexpr size_t kTreeId = 36;
inline constexpr size_t kSessionId = 40;
inline constexpr size_t kCredits = 14;

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace pelk::smb::message_fields
