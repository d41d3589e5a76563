/*
 * Writes and reads length-prefixed texts and big-endian numbers. The free functions work on a
 * cursor the caller owns, while WireReader keeps its own and moves it to the end on a failed read,
 * which makes the failure last through the reads that follow.
 */
#include "app/spine/daemon/wire_text.h"

#include "daemon/service/serve/wire/put.h"
#include "platform/unicode.h"

namespace pelk::app {

Bytes wireString(std::string_view text) {
  Bytes out;
  appendWireString(text, out);
  return out;
}

void appendWireString(std::string_view text, Bytes& out) { wire::put_text(out, text); }

std::string repairedText(BodyView bytes) {
  return platform::lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> readWireTextBody(BodyView body, size_t& cursor, size_t count) {
  // The cursor is compared first because the subtraction is unsigned: past the end it would wrap
  // to a huge count and pass.
  if (cursor > body.size() || body.size() - cursor < count) return std::nullopt;
  std::string text = repairedText(body.subspan(cursor, count));
  cursor += count;
  return text;
}

std::optional<std::string> readWireString(BodyView body, size_t& cursor) {
  if (cursor > body.size() || body.size() - cursor < 2) return std::nullopt;
  // High byte first: 1 and 4 give 256 + 4 = 260 bytes.
  const size_t length = (size_t{body[cursor]} << 8) | body[cursor + 1];
  cursor += 2;
  return readWireTextBody(body, cursor, length);
}

uint64_t readWireU64(BodyView body, size_t offset) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = (v << 8) | body[offset + i];
  return v;
}

std::optional<uint64_t> WireReader::number(size_t width) {
  if (remaining() < width) {
    cursor_ = body_.size();
    return std::nullopt;
  }
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 8) | body_[cursor_ + i];
  cursor_ += width;
  return v;
}

std::optional<uint8_t> WireReader::u8() {
  auto v = number(1);
  if (!v) return std::nullopt;
  return static_cast<uint8_t>(*v);
}
std::optional<uint16_t> WireReader::u16() {
  auto v = number(2);
  if (!v) return std::nullopt;
  return static_cast<uint16_t>(*v);
}
std::optional<uint32_t> WireReader::u32() {
  auto v = number(4);
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(*v);
}
std::optional<uint64_t> WireReader::u64() { return number(8); }

std::optional<std::string> WireReader::text() {
  auto t = readWireString(body_, cursor_);
  // A text that runs past the body leaves the cursor after its length field; without this step the
  // next read would take text bytes for a field.
  if (!t) cursor_ = body_.size();
  return t;
}

}  // namespace pelk::app
