/*
 * Appends integers and length-prefixed texts to a growing byte vector; both text writers go
 * through one cut, so length and bytes agree.
 */
#include "daemon/service/serve/wire/put.h"

#include <cstddef>

namespace pelk::wire {

namespace {
void put_big_endian(Bytes& out, uint64_t v, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_cut(Bytes& out, std::string_view text, size_t limit) {
  const size_t n = cut_length(text, limit);
  // The cast loses nothing: both limits passed in fit 16 bits.
  put_u16(out, static_cast<uint16_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}
}  // namespace

void put_u8(Bytes& out, uint8_t v) { out.push_back(v); }
void put_u16(Bytes& out, uint16_t v) { put_big_endian(out, v, 2); }
void put_u32(Bytes& out, uint32_t v) { put_big_endian(out, v, 4); }
void put_u64(Bytes& out, uint64_t v) { put_big_endian(out, v, 8); }

// Steps back while the first dropped byte is a continuation byte: 254 letters, then C3 A9 and x,
// at limit 255 give 254.
size_t cut_length(std::string_view text, size_t limit) {
  size_t n = text.size() < limit ? text.size() : limit;
  while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

void put_text(Bytes& out, std::string_view text) { put_cut(out, text, kTextLimit); }
void put_name(Bytes& out, std::string_view name) { put_cut(out, name, kNameLimit); }

}  // namespace pelk::wire
