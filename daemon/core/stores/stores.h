// Stores: a drive's block stores as one value: this Mac's store in the drive root, the store on the
// drive's storage disk and this Mac's spill folder there, and, while a move between disks is open,
// the store being moved off and this Mac's spill folder on that disk. It decides which of them exist
// and may be written, finds, reads and removes block files across them, finds room for saves not yet
// uploaded (spilling to the storage disk when this Mac's disk is at its floor), and judges whether
// this Mac's store belongs to the drive key before anything renames or deletes files by name.
//
// A drive opens without its storage disk rather than failing: an unreadable storage record or
// drive id, an absent or doubly carried disk, or an unreadable mount list each say one line and set
// disk_away.
//
// Thread-safety: a Stores has no lock of its own; each holder keeps its own copy. Copies share the
// immutable volume records and the ledgers, which lock themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/cache/space.h"
#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/store.h"
#include "daemon/core/stores/volume/mount.h"
#include "daemon/core/stores/volume/volume.h"
#include "platform/crypto.h"
#include "platform/io_error.h"

namespace pelk::stores {

inline constexpr uint64_t kMacFloor = 21474836480;  // 20 GiB
inline constexpr uint64_t kSaveFloor = 5000000000;
// 20 GiB plus 2 % of the volume, the 2 % capped at 30 GiB.
uint64_t disk_floor(uint64_t total_bytes);

enum class PreviousState { None, Mac, Attached, Away };

// What checking this Mac's block files found when its marker could not vouch for the key.
struct Sample {
  uint32_t sampled = 0;       // files read
  uint32_t opened = 0;        // files that open under the drive key
  uint32_t plaintext = 0;     // flat-named files whose bytes hash to their name
  uint32_t not_open = 0;      // sealed-named files that do not open
  uint32_t damaged_flat = 0;  // flat-named files that neither open nor hash to their name
  uint32_t unreadable = 0;    // files that could not be read

  bool proves() const;
  // "{n} of {m} block file(s) checked do not open under this drive key[, and {u} could not be read
  // at all (permissions, or a disk that may be failing), so they could be another key's]".
  std::string why_not() const;
};

// A block that no store holds: ENOTCONN when it may be on a storage disk that is not connected,
// ENOENT when it is in none of the drive's stores.
inline constexpr const char* kNotConnected = "the block is on this drive's storage disk, which is not connected";
inline constexpr const char* kNotFound = "the block is in none of this drive's stores";

struct Unsent {
  Store store;
  cache::Reservation reservation;
};

class Stores {
 public:
  Store mac;
  std::optional<Store> disk;
  std::optional<Store> spill;
  std::optional<Store> previous;
  std::optional<Store> previous_spill;
  bool previous_spill_blocked = false;
  bool disk_away = false;
  bool fallback_mac = false;
  PreviousState previous_state = PreviousState::None;

  // A set with only this Mac's store, on a placeholder ledger that never knows the free space.
  static Stores fresh(const std::string& root, const Key& drive_key);
  // Makes the root's blocks and tmp folders, then open_existing_with without a mount list.
  static IoResult<Stores> open(const std::string& root, const Key& drive_key);
  static IoResult<Stores> open_existing_with(const std::string& root, const Key& drive_key,
                                             const std::optional<std::vector<volume::Mount>>& mounts);
  static IoResult<Stores> reopen_on(const std::string& root, const Key& drive_key,
                                    const std::vector<volume::Mount>& mounts);
  // This Mac's store opened and judged (its names trust decided).
  static IoResult<Stores> open_mac(const std::string& root, const Key& drive_key);

  // Fills disk, spill, previous and previous_spill and the flags from the record and the mounts.
  IoResult<void> attach(const std::string& root, const Storage& storage, const std::vector<volume::Mount>& mounts);
  Store on_volume(const volume::Found& found, volume::FsKind kind, bool writable, std::shared_ptr<cache::Space> space,
                  uint64_t floor, uint64_t save_floor, const std::string& folder,
                  std::vector<std::string> guards) const;

  bool here(const Hash& hash) const;
  IoResult<std::string> locate(const Hash& hash) const;
  IoResult<std::string> read(const Hash& hash) const;
  // Removes the block's files from every store that may be written; answers whether any went.
  IoResult<bool> remove(const Hash& hash) const;
  // The store that takes an unsent save of that many bytes, with the room reserved there.
  Result<Unsent, cache::CacheError> for_unsent(uint64_t bytes) const;
  void set_ledger(bool mac_only, std::shared_ptr<cache::Space> space, bool set_floor, uint64_t floor);
  IoResult<void> still_attached() const;
  // Whether blocks kept on the storage disk cannot be given up now: the set was opened without its
  // disk (disk_away), or the disk's store is read-only, or `attached` (what the storage-disk watch
  // last learnt of it) says it is gone or not answering. Reads nothing from the disk.
  bool disk_unusable_when(bool attached) const;
  static bool same_attachment(const Stores& a, const Stores& b);

  // Whether a block file opens under the drive key (or its bytes hash to its block).
  bool opens(const BlockFile& file) const;
  // Removes the flat copy of a block once its sealed copy in this Mac's store opens.
  IoResult<bool> drop_plaintext(const Hash& hash) const;
  Hash hash_of(const BlockFile& file) const;
};

}  // namespace pelk::stores
