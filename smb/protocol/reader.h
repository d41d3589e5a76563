// Reader: a cursor over received bytes for one wire structure. Integers are little-endian. Every
// read names its field, so a failure carries "While parsing field '{field}' in {structure}". A
// failed read leaves the position where it was. Nothing is sized from a declared length before
// the bytes are there: `bounded` checks the bytes remaining before it allocates.
// Not thread-safe; a reader belongs to the parse that made it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "smb/protocol/codec_error.h"

namespace pelk::smb {

using Bytes = std::vector<uint8_t>;

template <class T>
using CodecResult = Result<T, CodecError>;

class Reader {
 public:
  Reader(std::span<const uint8_t> input, std::string_view structure, size_t position = 0)
      : input_(input), structure_(structure), pos_(position) {}

  CodecResult<uint8_t> u8(std::string_view field);
  CodecResult<uint16_t> u16(std::string_view field);
  CodecResult<uint32_t> u32(std::string_view field);
  CodecResult<uint64_t> u64(std::string_view field);
  // The next n bytes, viewed in place.
  CodecResult<std::span<const uint8_t>> bytes(std::string_view field, size_t n);
  template <size_t N>
  CodecResult<std::array<uint8_t, N>> fixed(std::string_view field) {
    auto view = bytes(field, N);
    if (!view.ok()) return std::move(view).failure();
    std::array<uint8_t, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = (*view)[i];
    return out;
  }
  // The declared number of bytes, copied: the bounded read with this field's context.
  CodecResult<Bytes> bounded(std::string_view field, uint64_t declared);
  // The same bytes viewed in place, with the same check and failure.
  CodecResult<std::span<const uint8_t>> bounded_view(std::string_view field, uint64_t declared);
  CodecResult<void> skip(std::string_view field, size_t n);

  // An Assertion failure at the current position for a field whose value is refused.
  CodecError refuse(std::string_view field, std::string message) const;

  size_t position() const { return pos_; }
  // Bytes left after the position; 0 when the position is past the end.
  size_t remaining() const { return pos_ < input_.size() ? input_.size() - pos_ : 0; }
  // The position may be set past the end; later reads then fail.
  void seek(size_t position) { pos_ = position; }
  std::span<const uint8_t> input() const { return input_; }
  std::string_view structure() const { return structure_; }

 private:
  template <class T>
  CodecResult<T> little_endian(std::string_view field);

  std::span<const uint8_t> input_;
  std::string_view structure_;
  size_t pos_ = 0;
};

// Reads the declared number of bytes at the cursor and advances past them. Fails, before anything
// is allocated, with "declared length {declared} exceeds {remaining} bytes remaining in buffer"
// when fewer bytes are left.
CodecResult<Bytes> read_bounded_vec_u8(Reader& cursor, uint64_t declared);
// The same check, the bytes viewed in place.
CodecResult<std::span<const uint8_t>> read_bounded_view(Reader& cursor, uint64_t declared);

}  // namespace pelk::smb
