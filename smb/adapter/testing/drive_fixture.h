// What the adapter's tests against the built daemon share to look at the drive: bytes that repeat
// nowhere, made again from their seed to compare with what the drive serves; the names in a
// folder of the drive; and the drive's bytes of a file, read range by range as a client reads
// them, whole or compared with a stream as they come. The look goes through a plain link of the
// test's own (not the one under test) on the runner its calls run on.
//
// Thread-safety: from the test's thread; the link's calls run on the runner.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "smb/adapter/link/daemon.h"
#include "testing/frame_peer_runner.h"

namespace pelk::smb::adapter::testing {

using pelk::testing::LinkRunner;
using pelk::testing::Pending;

inline constexpr uint64_t kMiB = 1'048'576;

// `length` bytes from `offset` of the endless stream of seed `seed`: word i is splitmix64 of the
// seed's start plus i, so no block of a stream is stored twice and any range can be made again.
inline Bytes pattern(uint64_t seed, uint64_t offset, uint64_t length) {
  Bytes out(length);
  const uint64_t first = offset / 8;
  const uint64_t last = (offset + length + 7) / 8;
  for (uint64_t i = first; i < last; ++i) {
    uint64_t z = seed * 0x632be59bd9b4e019ULL + i * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    for (int b = 0; b < 8; ++b) {
      const uint64_t at = i * 8 + static_cast<uint64_t>(b);
      if (at >= offset && at < offset + length) out[at - offset] = static_cast<uint8_t>(z >> (8 * b));
    }
  }
  return out;
}

// The drive reads a range at most this long at once.
inline constexpr uint64_t kDriveRange = 8 * kMiB;

// Reading hundreds of MiB may take minutes on a busy machine under a sanitizer: the bound of one
// range is far above what any machine needs.
inline constexpr auto kRangeWithin = std::chrono::minutes(10);

// The names in a folder of the drive (the root by default), sorted.
inline std::vector<std::string> drive_names(LinkRunner& runner, Daemon& link, uint64_t folder = 0) {
  auto listed = runner.run(link.list(folder));
  EXPECT_TRUE(listed.ok());
  std::vector<std::string> out;
  if (listed.ok()) {
    for (const Item& item : *listed) out.push_back(item.name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The file's current item; an empty one (and a failure) when the drive cannot say.
inline Item drive_item(LinkRunner& runner, Daemon& link, uint64_t id) {
  auto item = runner.run(link.metadata(id));
  EXPECT_TRUE(item.ok()) << item.error().io_text();
  return item.ok() ? *item : Item{};
}

// The drive's bytes of the file at its current version, range by range.
inline Bytes drive_bytes(LinkRunner& runner, Daemon& link, uint64_t id) {
  const Item item = drive_item(runner, link, id);
  Bytes out;
  for (uint64_t at = 0; at < item.size; at += kDriveRange) {
    const uint64_t n = std::min(kDriveRange, item.size - at);
    auto piece = runner.start(link.read_at(id, at, n, item.version))->get(kRangeWithin);
    EXPECT_TRUE(piece.ok()) << piece.error().io_text();
    if (!piece.ok()) return out;
    out.insert(out.end(), piece->begin(), piece->end());
  }
  return out;
}

// Whether the drive holds stream `seed` for the file, `size` bytes, compared range by range
// without holding the whole file.
inline void expect_drive_holds(LinkRunner& runner, Daemon& link, uint64_t id, uint64_t seed, uint64_t size) {
  const Item item = drive_item(runner, link, id);
  ASSERT_EQ(item.size, size);
  for (uint64_t at = 0; at < size; at += kDriveRange) {
    const uint64_t n = std::min(kDriveRange, size - at);
    auto read = runner.start(link.read_at(id, at, n, item.version))->get(kRangeWithin);
    ASSERT_TRUE(read.ok()) << read.error().io_text();
    ASSERT_TRUE(*read == pattern(seed, at, n)) << "the drive's bytes differ from byte " << at;
  }
}

}  // namespace pelk::smb::adapter::testing
