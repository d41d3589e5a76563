// The "away" block of the storage replies: where the drive's offline files are now, the sentence
// the application shows about a missing or read-only disk, and the saves waiting on it.
//
// Thread-safety: reads the storage record without a lock, copies the store set under the cache
// lock and the watch record under the table lock, one after the other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/stores.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/result.h"

namespace pelk::service::away {

inline constexpr int64_t kTellAfterNanos = 10'000'000'000;  // away this long before the sentence shows

enum class Place : uint8_t { OnThisDevice = 0, Attached = 1, Away = 2, Gone = 3, ReadOnly = 4 };

// What the block is made from.
struct AwayFacts {
  stores::Storage storage;
  stores::Stores stores;
  bool named_disk_mounted = false;  // a mounted disk bears the recorded disk's name
  std::optional<int64_t> away_since;
  uint64_t waiting_files = 0;
  uint64_t waiting_bytes = 0;
  int64_t now = 0;
};

// "{n} MB" (rounded up, at least 1) under 1 GiB, else "{x.y} GB".
std::string size_text(uint64_t bytes);

// The disk's name for the person: the record's home name, else "The disk".
std::string disk_name(const stores::Storage& storage);

wire::Bytes away_block(const AwayFacts& facts, const std::string& note);

// The block for a drive as it is now; the storage record's read error as its text.
Result<wire::Bytes, std::string> status(Daemon& drive, const std::string& note);

}  // namespace pelk::service::away
