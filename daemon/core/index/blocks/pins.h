// Pins and the files-here listing: the pin state shown for an item, one row and one page of the
// files this Mac holds bytes of, and the residency strip drawn for a file not fully here.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pelk::index {

struct PinState {
  struct OnlineOnly { bool operator==(const OnlineOnly&) const = default; };
  struct Partial { int64_t local_bytes = 0; bool operator==(const Partial&) const = default; };
  struct OnThisMac { bool operator==(const OnThisMac&) const = default; };
  struct Downloading { int64_t local_bytes = 0; bool operator==(const Downloading&) const = default; };
  struct KeptOffline { bool operator==(const KeptOffline&) const = default; };
  struct Failed {
    std::string reason;
    int64_t local_bytes = 0;
    bool operator==(const Failed&) const = default;
  };
  std::variant<OnlineOnly, Partial, OnThisMac, Downloading, KeptOffline, Failed> what;
  bool operator==(const PinState&) const = default;
};

// The pin state of an entry from its size, local bytes, pin and recorded pin failure. A file of
// size 0 is never fully here.
PinState pin_state_of(int64_t size, int64_t local_bytes, bool pinned, const std::optional<std::string>& pin_failure);

inline constexpr size_t kStripBuckets = 128;
using Strip = std::array<uint8_t, kStripBuckets>;

// A resident block's place in a file: (byte offset, length).
using Span = std::pair<uint64_t, uint64_t>;
// 128 buckets over the file, each the share of its bytes that is resident scaled to 0..255; any
// resident byte in a bucket gives at least 1.
Strip residency_strip(uint64_t size, const std::vector<Span>& resident_blocks);

struct HereFile {
  int64_t id = 0;
  uint64_t size = 0;
  uint64_t local_bytes = 0;
  bool pinned = false;
  bool in_trash = false;
  bool has_movie = false;
  std::string path;
  std::optional<Strip> strip;
};

// (local bytes, id) of the last file of a page.
using HereCursor = std::pair<uint64_t, int64_t>;

struct HerePage {
  std::vector<HereFile> files;
  std::optional<HereCursor> next;
  uint64_t count = 0;  // every file here, not just this page's
  uint64_t bytes = 0;
};

struct PinnedItem {
  int64_t id = 0;
  bool dir = false;
  bool operator==(const PinnedItem&) const = default;
};

struct PinnedShort {
  int64_t id = 0;
  bool failed = false;  // a pin failure is recorded
  bool operator==(const PinnedShort&) const = default;
};

struct PinnedStats {
  uint64_t files = 0;
  uint64_t bytes = 0;
  bool operator==(const PinnedStats&) const = default;
};

// (file id, idx): a position in the walk of pinned files' blocks.
using BlockCursor = std::pair<int64_t, uint32_t>;

struct MissingUnder {
  int64_t id = 0;
  bool pinned = false;
  uint64_t missing = 0;
  bool operator==(const MissingUnder&) const = default;
};

}  // namespace pelk::index
