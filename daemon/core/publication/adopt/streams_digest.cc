/*
 * Sorts the streams by name, then feeds length-prefixed names and data to one BLAKE3 hasher.
 */
#include "daemon/core/publication/adopt/streams_digest.h"

#include <blake3.h>

#include <algorithm>
#include <cstdint>

namespace pelk::adopt {
namespace {

void length_le(blake3_hasher& h, uint64_t n) {
  uint8_t b[8];
  // Shifting makes the bytes the same on any host: 258 becomes 2, 1, then six zeros.
  for (int i = 0; i < 8; i++) b[i] = static_cast<uint8_t>(n >> (8 * i));
  blake3_hasher_update(&h, b, sizeof b);
}

}  // namespace

manifest::Hash streams_digest(const std::vector<manifest::Stream>& streams) {
  // Sorting pointers leaves the caller's vector untouched and copies no stream data.
  std::vector<const manifest::Stream*> ordered;
  ordered.reserve(streams.size());
  for (const manifest::Stream& s : streams) ordered.push_back(&s);
  std::sort(ordered.begin(), ordered.end(), [](const manifest::Stream* a, const manifest::Stream* b) {
    return a->first < b->first;
  });
  blake3_hasher h;
  blake3_hasher_init(&h);
  for (const manifest::Stream* s : ordered) {
    // Without the lengths, name "ab" with no data and name "a" with data "b" would hash alike.
    length_le(h, s->first.size());
    blake3_hasher_update(&h, s->first.data(), s->first.size());
    length_le(h, s->second.size());
    blake3_hasher_update(&h, s->second.data(), s->second.size());
  }
  manifest::Hash out{};
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

}  // namespace pelk::adopt
