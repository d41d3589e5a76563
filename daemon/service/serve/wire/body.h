// Body: the cursor over one request body while its handler decodes it. Every integer is unsigned
// and big-endian; a text is a u16 byte length and that many bytes of UTF-8. A read that fails
// leaves the position where it was.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "daemon/service/serve/wire/wire_error.h"
#include "platform/result.h"

namespace pelk::wire {

class Body {
 public:
  explicit Body(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Each fails with "short body" when fewer bytes are left than it needs.
  Result<uint8_t, WireError> u8();
  Result<uint16_t, WireError> u16();
  Result<uint32_t, WireError> u32();
  Result<uint64_t, WireError> u64();
  // The next text, viewed in place: "short body" when the length or its bytes are missing,
  // "not utf-8" when the bytes are not well-formed.
  Result<std::string_view, WireError> str();

  size_t position() const { return pos_; }
  size_t left() const { return bytes_.size() - pos_; }

 private:
  Result<uint64_t, WireError> big_endian(size_t width);

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace pelk::wire
