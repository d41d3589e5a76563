/*
 * Decodes integers through one shared reader and texts in place, moving the position only once
 * every check has passed. pos_ therefore never goes beyond the end of the bytes, which keeps
 * left() from wrapping around.
 */
#include "daemon/service/serve/wire/body.h"

#include "platform/unicode.h"

namespace pelk::wire {

namespace {
WireError short_body() { return WireError{WireError::InvalidData, 0, "short body"}; }
}  // namespace

Result<uint64_t, WireError> Body::big_endian(size_t width) {
  if (left() < width) return Err(short_body());
  uint64_t v = 0;
  // Each byte pushes the earlier ones up by eight bits: 0x01 then 0x2C gives 0x012C, which is 300.
  for (size_t i = 0; i < width; ++i) v = (v << 8) | bytes_[pos_ + i];
  pos_ += width;
  return v;
}

Result<uint8_t, WireError> Body::u8() {
  auto v = big_endian(1);
  if (!v) return std::move(v).failure();
  return static_cast<uint8_t>(*v);
}

Result<uint16_t, WireError> Body::u16() {
  auto v = big_endian(2);
  if (!v) return std::move(v).failure();
  return static_cast<uint16_t>(*v);
}

Result<uint32_t, WireError> Body::u32() {
  auto v = big_endian(4);
  if (!v) return std::move(v).failure();
  return static_cast<uint32_t>(*v);
}

Result<uint64_t, WireError> Body::u64() { return big_endian(8); }

Result<std::string_view, WireError> Body::str() {
  if (left() < 2) return Err(short_body());
  const size_t n = (size_t{bytes_[pos_]} << 8) | bytes_[pos_ + 1];
  // The subtraction cannot wrap, as the two length bytes are known to be there.
  if (left() - 2 < n) return Err(short_body());
  std::string_view text(reinterpret_cast<const char*>(bytes_.data() + pos_ + 2), n);
  if (!platform::is_valid_utf8(text)) return Err(WireError{WireError::InvalidData, 0, "not utf-8"});
  pos_ += 2 + n;
  return text;
}

}  // namespace pelk::wire
