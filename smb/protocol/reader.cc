/*
 * Implements the cursor's reads, all on one pattern: compare the request with remaining(), fail
 * with the current position, or take the bytes and advance. The integer reads share one template,
 * and the length-declared reads go through the free function read_bounded_view, which knows no
 * field name. The Reader methods around it add the field and the structure to its error.
 */
#include "smb/protocol/reader.h"

namespace pelk::smb {

// Builds the value byte by byte, so neither the host's byte order nor the alignment of the input
// matters: 34 12 read as u16 gives 0x1234. Being defined in this file, the template can be used
// only here, through the four fixed-width methods.
template <class T>
CodecResult<T> Reader::little_endian(std::string_view field) {
  if (remaining() < sizeof(T)) {
    return Err(CodecError::eof(pos_, sizeof(T), remaining()).within(field, structure_));
  }
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(input_[pos_ + i]) << (8 * i));
  pos_ += sizeof(T);
  return v;
}

CodecResult<uint8_t> Reader::u8(std::string_view field) { return little_endian<uint8_t>(field); }
CodecResult<uint16_t> Reader::u16(std::string_view field) { return little_endian<uint16_t>(field); }
CodecResult<uint32_t> Reader::u32(std::string_view field) { return little_endian<uint32_t>(field); }
CodecResult<uint64_t> Reader::u64(std::string_view field) { return little_endian<uint64_t>(field); }

// The view borrows the input, so it must not outlive the buffer the reader was made over.
CodecResult<std::span<const uint8_t>> Reader::bytes(std::string_view field, size_t n) {
  if (remaining() < n) return Err(CodecError::eof(pos_, n, remaining()).within(field, structure_));
  auto view = input_.subspan(pos_, n);
  pos_ += n;
  return view;
}

// The bytes are copied, so the result may outlive the input, unlike that of bounded_view.
CodecResult<Bytes> Reader::bounded(std::string_view field, uint64_t declared) {
  auto got = read_bounded_vec_u8(*this, declared);
  if (!got.ok()) return Err(std::move(got).error().within(field, structure_));
  return got;
}

CodecResult<std::span<const uint8_t>> Reader::bounded_view(std::string_view field, uint64_t declared) {
  auto got = read_bounded_view(*this, declared);
  if (!got.ok()) return Err(std::move(got).error().within(field, structure_));
  return got;
}

CodecResult<void> Reader::skip(std::string_view field, size_t n) {
  if (remaining() < n) return Err(CodecError::eof(pos_, n, remaining()).within(field, structure_));
  pos_ += n;
  return {};
}

// Only builds the error and moves nothing. A caller that has already read the refused value
// reports the position just past it.
CodecError Reader::refuse(std::string_view field, std::string message) const {
  return CodecError::assertion(pos_, std::move(message)).within(field, structure_);
}

CodecResult<std::span<const uint8_t>> read_bounded_view(Reader& cursor, uint64_t declared) {
  const size_t remaining = cursor.remaining();
  // Compared as a 64-bit value before the cast to size_t below, so a huge declared length is
  // refused rather than truncated to a small one.
  if (remaining < declared) {
    return Err(CodecError::assertion(cursor.position(), "declared length " + std::to_string(declared) +
                                                            " exceeds " + std::to_string(remaining) +
                                                            " bytes remaining in buffer"));
  }
  auto view = cursor.input().subspan(cursor.position(), static_cast<size_t>(declared));
  cursor.seek(cursor.position() + declared);
  return view;
}

// The view is taken first and copied second, so the allocation is bounded by the bytes really
// present. On failure the cursor has not moved.
CodecResult<Bytes> read_bounded_vec_u8(Reader& cursor, uint64_t declared) {
  auto view = read_bounded_view(cursor, declared);
  if (!view.ok()) return std::move(view).failure();
  return Bytes(view->begin(), view->end());
}

}  // namespace pelk::smb
