// Loader: reads a drive's block files back and checks them, with copies of the drive's stores and
// key, so it needs no cache lock.
//
// Thread-safety: a value; use one per thread or share it read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/index/blocks/block_row.h"
#include "daemon/core/stores/stores.h"
#include "platform/crypto.h"

namespace pelk::cache {

// What a check of one block file found.
enum class Verdict : uint8_t {
  Intact = 0,        // reads back with the row's length and hash
  Missing = 1,       // missing, or reads back with another length or hash
  WrongKey = 2,      // opens under the drive key no more and is not the block's plaintext either
  Unreadable = 3,    // cannot be read for another reason
  DiskAway = 4,      // on the drive's storage disk, which is not connected
};

class Loader {
 public:
  Loader(stores::Stores stores, const cipher::Key& key) : stores_(std::move(stores)), key_(key) {}

  // The block's plaintext. A plaintext file left by an older cache is served, re-sealed under its
  // sealed name and its plaintext file removed.
  IoResult<platform::Bytes> read_block(const index::BlockRow& row) const;
  // The plaintext, or nothing when the block should be fetched again; fails when the block is
  // unsent and cannot be read back whole (its only copy is here).
  Result<std::optional<platform::Bytes>, CacheError> load(const index::BlockRow& row, bool have) const;
  // The verdict, and the integrity warning for it (empty when there is none).
  std::pair<Verdict, std::string> check(const index::BlockRow& row) const;

  const stores::Stores& stores() const { return stores_; }

 private:
  stores::Stores stores_;
  cipher::Key key_;
};

}  // namespace pelk::cache
