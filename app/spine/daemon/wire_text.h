// The texts and numbers of request payloads and reply bodies. Texts are a u16 big-endian byte
// length and that many bytes of UTF-8; numbers are unsigned big-endian. Writing cuts a text at the
// last character boundary within 65,535 bytes, where the daemon cuts its own, so the daemon never
// sees a split character. Reading repairs ill-formed UTF-8 (each maximal ill-formed subpart becomes
// U+FFFD) instead of refusing it.
//
// Thread-safety: pure functions; a WireReader belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::app {

using Bytes = std::vector<uint8_t>;
using BodyView = std::span<const uint8_t>;

// The wire form of a text for a request payload.
Bytes wireString(std::string_view text);
// The same form appended to a buffer.
void appendWireString(std::string_view text, Bytes& out);

// One text at the cursor, advancing it; none when fewer than 2 bytes remain (cursor unchanged) or
// the text runs past the body (cursor left after the length field).
std::optional<std::string> readWireString(BodyView body, size_t& cursor);
// count bytes at the cursor as repaired text; none (cursor unchanged) when fewer remain.
std::optional<std::string> readWireTextBody(BodyView body, size_t& cursor, size_t count);
// The u64 at offset; the caller has checked that 8 bytes are there.
uint64_t readWireU64(BodyView body, size_t offset);

// Bytes as text, each maximal ill-formed subpart replaced by U+FFFD.
std::string repairedText(BodyView bytes);

// A forward reader that decoders share: every read answers none when the field does not fit, and
// the reader then stays failed.
class WireReader {
 public:
  explicit WireReader(BodyView body) : body_(body) {}
  std::optional<uint8_t> u8();
  std::optional<uint16_t> u16();
  std::optional<uint32_t> u32();
  std::optional<uint64_t> u64();
  std::optional<std::string> text();
  size_t remaining() const { return body_.size() - cursor_; }
  size_t cursor() const { return cursor_; }
  void seek(size_t cursor) { cursor_ = cursor; }
  BodyView body() const { return body_; }

 private:
  std::optional<uint64_t> number(size_t width);
  BodyView body_;
  size_t cursor_ = 0;
};

}  // namespace pelk::app
