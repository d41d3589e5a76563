// Store: one folder that holds a drive's sealed block files on one disk: this Mac's store (the drive
// root itself), a drive's store folder on a storage disk, or this Mac's spill folder inside one.
//
//   blocks/SHARD/NAME  a block file; NAME is its sealed name, SHARD the name's first three characters
//   blocks/FLAT        an older flat file named by the block hash itself (this Mac's store only)
//   blocks/SHARD/NAME.{pid}.{n}  a temporary file of a block write, placed by renaming it to NAME
//   tmp/               temporary files of the mover
//   store              the marker: "pelk-store {layout}", other lines, "names {names check}"
//
// A store on a storage disk is never written through a link, a file in place of a folder, or a path
// that now lies on another volume.
//
// Thread-safety: a Store is a value; copies share the ledger (which locks itself) and the immutable
// volume record. The operations take no lock of their own: callers hold the drive's blocks lock
// (shared to place, exclusive to remove or rename by name).
#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/cache/space.h"
#include "daemon/core/stores/sealed_name.h"
#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/volume/volume.h"
#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::stores {

enum class NamesTrust {
  Trusted,    // the marker names this drive key, or a sample of block files proved it
  OtherKey,   // the marker names another drive key
  Unproven,   // no marker (or no names line) and the sample did not prove the key
  Unchecked,  // as made; only this Mac's store is ever examined
};

struct Store {
  std::string dir;
  std::optional<uint32_t> layout;
  std::shared_ptr<cache::Space> space;
  uint64_t floor = 0;
  uint64_t save_floor = 0;
  Key key{};
  std::shared_ptr<const volume::OnVolume> volume;  // absent for this Mac's store
  NamesTrust names = NamesTrust::Unchecked;

  // blocks/SHARD/NAME under dir.
  std::string sharded(const Hash& hash) const;
  // blocks/FLAT under dir.
  std::string flat(const Hash& hash) const;
  // The sharded path, then the flat path.
  std::vector<std::string> names_for(const Hash& hash) const;
  // A storage-disk store: the sharded path alone; this Mac's store: both.
  std::vector<std::string> names_of(const Hash& hash) const;
  // Whether any of names_of has metadata (a final link not followed).
  bool holds(const Hash& hash) const;
  // blocks/SHARD/{sealed name}.{pid}.{n} beside the block's own name, n from a process-wide
  // counter: placing it is a rename inside one folder, and a crowd of saves writes its temporary
  // files across the shard folders instead of all into one.
  std::string tmp(const Hash& hash) const;
  // Opens a temporary file named by tmp() for writing (created or emptied, 0600, no link followed),
  // making its shard folder when it is missing; on a storage disk the shard folder is checked to
  // be a plain folder of the volume first.
  IoResult<platform::Fd> open_tmp(const std::string& tmp_path) const;
  // tmp/{sealed name}.mv, the mover's staging name.
  std::string move_tmp(const Hash& hash) const;
  // Moves a written temporary file to the block's sharded path, replacing a file of that name (the
  // same block sealed the same way); with settle, fsyncs the shard folder.
  IoResult<void> place(const std::string& tmp_path, const Hash& hash, bool settle) const;
  // A reservation of the volume's free space above floor (full) or the lower of the two floors.
  Result<cache::Reservation, cache::CacheError> reserve(uint64_t bytes, bool full_floor) const;
  // The full flush of the blocks folder, begun after this call. Callers that ask while one runs
  // share the next, and a failed flush is the answer of every caller it covered.
  IoResult<void> flush() const;
  // What a batch that wrote `written` needs of the blocks folder: its full flush, unless the
  // folder of every shard they went to is known to have its name on the device already (this
  // process saw it in this blocks folder before a full flush of that folder answered). A flush
  // remembers every shard folder there is then, so a store in use flushes its blocks folder only
  // for a shard folder new to it, not for every batch. Where the file system keeps no birth time
  // of folders, by which a blocks folder made again in place of a removed one is told apart, every
  // call that names a block flushes. A batch that wrote no block needs nothing.
  IoResult<void> flush_names_of(std::span<const Hash> written) const;
  // Nothing when the store may be written through (this Mac's store always may).
  IoResult<void> guard() const;
  // Fsyncs every shard folder of a store folder, then fully flushes its blocks folder.
  static IoResult<void> settle_shards(const std::string& store_folder);
};

// Fsyncs a folder: the names in it reach the device.
IoResult<void> sync_folder(const std::string& dir);

// Forgets every shard folder Store::flush_names_of remembered, so that the next batch flushes its
// blocks folder again; called before this process removes shard or blocks folders, whose names a
// folder made later in their place would not share.
void forget_settled_shards();

// One flush of the whole file system a store lies on (syncfs): the data and names of every file on
// it reach the device. A batch of cache::kVolumeFlushFiles block files or more uses it twice, once
// to force their bytes before any is moved into place and once to settle their names, instead of a
// flush per file and per shard folder (a smaller batch opens it but does not flush through it).
// Opened before the batch is written: the file system keeps a write-back failure of any of its
// files for a descriptor opened before it, so a failure since the opening is the answer.
//
// Thread-safety: sync may be called from any thread; the descriptor is only read.
class VolumeSync {
 public:
  static IoResult<VolumeSync> open(const Store& store);
  IoResult<void> sync() const;

 private:
  VolumeSync(platform::Fd fd, std::string dir) : fd_(std::move(fd)), dir_(std::move(dir)) {}
  platform::Fd fd_;
  std::string dir_;
};

// Rewrites a store folder's marker: "pelk-store {layout}", the lines it had other than the version
// and names lines, then "names {names check}".
IoResult<void> write_marker(const std::string& store_folder, uint32_t layout, std::string_view names_check);

struct SpillFolder {
  std::string folder;               // spill/{id} in the disk's store folder
  std::vector<std::string> guards;  // spill, then spill/{id}
};
// This Mac's spill folder on a storage disk, made when missing (a spill id is drawn and recorded in
// the storage record when it has none).
IoResult<SpillFolder> spill_folder(const std::string& root, const Storage& storage, const volume::Found& found);
// The spill folder when it already exists as it should, else nothing.
std::optional<SpillFolder> existing_spill(const volume::Found& found, std::string_view spill_id);

struct BlockFile {
  std::string path;
  bool sharded = false;  // in a shard folder: its name is a sealed name; else a flat name
  Hash name{};           // the 32 bytes its 64 hexadecimal characters stand for
};

// A walk over a store folder's block files, shard folders included. Thread-compatible.
class Files {
 public:
  Files() = default;
  Files(Files&& o) noexcept;
  Files& operator=(Files&& o) noexcept;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files();

  // The next block file, an error for an entry that could not be listed, or nothing at the end.
  std::optional<IoResult<BlockFile>> next();

 private:
  friend IoResult<Files> files(const std::string& store_folder);
  void close_shard();
  std::string blocks_;
  DIR* top_ = nullptr;
  DIR* shard_ = nullptr;
  std::string shard_path_;
};

// The walk over store_folder/blocks; a missing blocks folder gives a walk that ends at once.
IoResult<Files> files(const std::string& store_folder);

// The temporary files of block writes in store_folder's shard folders (tmp()'s names: a sealed
// name, a dot, and more), which the walk above passes over; a missing blocks folder holds none.
IoResult<std::vector<std::string>> shard_temporaries(const std::string& store_folder);

}  // namespace pelk::stores
