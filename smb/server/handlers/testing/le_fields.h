// Little-endian fields read out of response bytes at a known offset, for handler tests that check
// a layout byte by byte. The caller makes sure the bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelk::smb::testing {

inline uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
inline uint32_t u32_at(std::span<const uint8_t> b, size_t at) { return u16_at(b, at) | uint32_t(u16_at(b, at + 2)) << 16; }
inline uint64_t u64_at(std::span<const uint8_t> b, size_t at) { return u32_at(b, at) | uint64_t(u32_at(b, at + 4)) << 32; }

}  // namespace pelk::smb::testing
