/*
 * Reads little-endian fields from a borrowed span of bytes. All reads go through take, the one
 * place that checks the length and moves the position, so a refused take leaves the position where
 * it was. The compound reads consume their length or count first and may fail after that, so after
 * a failure the position can be partway into a field and the record has to be given up.
 */
#include "daemon/core/publication/manifest/cursor.h"

#include <algorithm>
#include <string_view>

#include "platform/unicode.h"

namespace pelk::manifest {

// The comparison is done in 64 bits before n is narrowed to size_t; at_ never passes the end, so
// remaining() cannot wrap.
std::optional<std::span<const uint8_t>> Cursor::take(uint64_t n) {
  if (n > remaining()) return std::nullopt;
  auto out = bytes_.subspan(at_, static_cast<size_t>(n));
  at_ += static_cast<size_t>(n);
  return out;
}

std::optional<uint8_t> Cursor::u8() {
  auto b = take(1);
  if (!b) return std::nullopt;
  return (*b)[0];
}

std::optional<uint32_t> Cursor::u32() {
  auto b = take(4);
  if (!b) return std::nullopt;
  uint32_t v = 0;
  // Starts at the last byte, the most significant: 1a 00 00 00 gives 26.
  for (int i = 3; i >= 0; --i) v = (v << 8) | (*b)[i];
  return v;
}

std::optional<uint64_t> Cursor::u64() {
  auto b = take(8);
  if (!b) return std::nullopt;
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | (*b)[i];
  return v;
}

std::optional<std::array<uint8_t, 32>> Cursor::hash() {
  auto b = take(32);
  if (!b) return std::nullopt;
  std::array<uint8_t, 32> h{};
  std::copy(b->begin(), b->end(), h.begin());
  return h;
}

std::optional<std::string> Cursor::str() {
  auto n = u32();
  if (!n) return std::nullopt;
  auto b = take(*n);
  if (!b) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(b->data()), b->size());
  if (!platform::is_valid_utf8(text)) return std::nullopt;
  return std::string(text);
}

std::optional<std::vector<uint8_t>> Cursor::blob() {
  auto n = u32();
  if (!n) return std::nullopt;
  auto b = take(*n);
  if (!b) return std::nullopt;
  return std::vector<uint8_t>(b->begin(), b->end());
}

// With 20 bytes left after the count and a least of 8, a count of 2 passes and 3 fails, needing
// 24. The items themselves are not consumed.
std::optional<uint32_t> Cursor::count(uint64_t least) {
  auto n = u32();
  if (!n) return std::nullopt;
  // A 32-bit count times a per-item size below 2^32 cannot overflow 64 bits.
  if (static_cast<uint64_t>(*n) * least > remaining()) return std::nullopt;
  return n;
}

std::optional<std::vector<std::pair<std::string, std::vector<uint8_t>>>> Cursor::streams() {
  // Each stream is at least its two lengths.
  auto n = count(8);
  if (!n) return std::nullopt;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  // Bounded by the check in count: at most one entry per 8 bytes left.
  out.reserve(*n);
  for (uint32_t i = 0; i < *n; ++i) {
    auto name = str();
    if (!name) return std::nullopt;
    auto data = blob();
    if (!data) return std::nullopt;
    out.emplace_back(std::move(*name), std::move(*data));
  }
  return out;
}

}  // namespace pelk::manifest
