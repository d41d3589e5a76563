/*
 * Puts integers into the buffer byte by byte, lowest first, so the result does not depend on the
 * machine's byte order.
 */
#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

template <class T>
void put_le(std::vector<uint8_t>& out, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

template <class T>
void patch_le(std::vector<uint8_t>& out, size_t at, T v) {
  // Bytes are replaced through at(), which throws past the end instead of growing the buffer.
  for (size_t i = 0; i < sizeof(T); ++i) out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void Writer::u16(uint16_t v) { put_le(out_, v); }
void Writer::u32(uint32_t v) { put_le(out_, v); }
void Writer::u64(uint64_t v) { put_le(out_, v); }

void Writer::pad_to(size_t alignment, size_t origin) {
  // At size 70, origin 0 and alignment 8, 6 bytes are used and 2 zeros follow. The alignment must
  // not be zero, nor the origin exceed the size.
  const size_t used = (out_.size() - origin) % alignment;
  if (used != 0) zeros(alignment - used);
}

void Writer::patch_u16(size_t at, uint16_t v) { patch_le(out_, start_ + at, v); }
void Writer::patch_u32(size_t at, uint32_t v) { patch_le(out_, start_ + at, v); }

}  // namespace pelk::smb
