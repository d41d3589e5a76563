// What compaction works on for one drive: its index, its object store, the compaction authority,
// the drive's cipher, the store's key prefix, this Mac's device part and a clock.
//
// Thread-safety: a bundle of borrowed references; one compaction worker uses it at a time, and the
// caller keeps everyone else off the index handle meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "daemon/core/durability/compact/authority.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::compact {

struct Drive {
  index::Index& index;
  snapshot::Store& store;
  Authority& authority;
  const cipher::Cipher& cipher;
  std::string prefix;  // the store's key prefix, before every pack name
  std::string device;  // this Mac's device part, the segment of its committed pack names
  std::function<int64_t()> now_ms;  // unix milliseconds

  // "c/{device}/p/": how every committed pack name of this Mac begins.
  std::string own_packs() const { return "c/" + device + "/p/"; }
  // The store prefix followed by own_packs(): how the full keys of this Mac's packs begin.
  std::string own_keys() const { return prefix + own_packs(); }
};

}  // namespace pelk::compact
