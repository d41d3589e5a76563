// Writers of reply bodies: integers big-endian, texts as a u16 length and their bytes. A text
// over its limit is cut at the last character boundary at or below it, so a receiver always gets
// well-formed UTF-8. Writing into a body cannot fail.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pelk::wire {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kTextLimit = 65535;
inline constexpr size_t kNameLimit = 255;

void put_u8(Bytes& out, uint8_t v);
void put_u16(Bytes& out, uint16_t v);
void put_u32(Bytes& out, uint32_t v);
void put_u64(Bytes& out, uint64_t v);

// How many leading bytes of text stay when it may hold at most limit bytes: never a split
// character.
size_t cut_length(std::string_view text, size_t limit);

// A text of at most 65,535 bytes.
void put_text(Bytes& out, std::string_view text);
// A name field of a record: at most 255 bytes.
void put_name(Bytes& out, std::string_view name);

}  // namespace pelk::wire
