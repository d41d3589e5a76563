// One item's metadata (operation 2) with the field the link's own decoding leaves out: when the
// file's current version was adopted from another Mac (the local generation it was installed at,
// 0 when never). A first write that finds the file's version moved under it tells a version
// another Mac made after the handle opened the file from one this Mac made, by that field.
//
// Thread-safety: as the link.
#pragma once

#include <cstdint>

#include <asio/awaitable.hpp>

#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/item.h"

namespace pelk::smb::adapter {

struct AdoptedItem {
  Item item;
  uint64_t adopted_at = 0;
};

// The item, and the reply's last u64 when the reply runs to the adoption field (0 otherwise).
asio::awaitable<SmbResult<AdoptedItem>> metadata_with_adoption(Daemon& link, uint64_t id);

}  // namespace pelk::smb::adapter
