// Storage: the drive's storage record, the file "storage" in the drive root. It says which disk
// holds the drive's offline files (none: this Mac's disk), the store being moved off while a move is
// open, the stores this Mac left behind on disks, this Mac's spill folder id, the drive's own cache
// limit, and whether fetched blocks may stay on this Mac while the storage disk is away.
//
// Reads take no lock: the file is only ever replaced whole, so a read sees one whole record. Every
// change goes through Storage::update, which holds the drive's blocks lock exclusively while it
// reads, changes and rewrites the file, serialising changes between threads and processes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/stores/volume/volume.h"
#include "platform/io_error.h"

namespace pelk::stores {

inline constexpr const char* kStorageName = "storage";
inline constexpr const char* kMacStoreId = "mac";

struct Storage {
  std::optional<volume::Named> home;
  // The id "mac" with an empty name stands for this Mac's store.
  std::optional<volume::Named> previous;
  bool fallback_mac = false;
  std::vector<std::string> retired;
  std::optional<uint64_t> limit;
  std::optional<std::string> spill;

  bool operator==(const Storage&) const = default;

  // The record in root (the default one when there is no file). A line that breaks the grammar
  // fails the read with the invalid-data error "line {n} of this drive's storage file is not
  // understood"; so does a disk name holding a control character, which write() could not keep.
  static IoResult<Storage> read(const std::string& root);
  // Replaces the file whole (mode 0600); a failure is quiet ("storage: {reason}").
  IoResult<void> write(const std::string& root) const;
  // The text write() puts in the file.
  std::string compose() const;

  // Under the drive's blocks lock taken exclusively: reads the record, applies change (which
  // answers whether it changed anything) and writes it when it did. Answers whether it wrote.
  using Change = std::function<bool(Storage&)>;
  static IoResult<bool> update(const std::string& root, const Change& change);

  enum class Move { Moved, AlreadyThere, Busy };
  // Moves the home to target (none: this Mac's disk).
  Move move_to(const std::optional<volume::Named>& target);
  // Whether id is the home, the previous or a retired store.
  bool used(std::string_view id) const;

  bool previous_is_mac() const { return previous && previous->id == kMacStoreId; }
};

// The changes the system makes to the record, for Storage::update.
namespace change {

// Moves the home; changes the record only when the move answers Moved (written into *answer).
Storage::Change move_home(std::optional<volume::Named> target, Storage::Move* answer);
// Retires the previous store when it is `store` (this Mac's when none): a disk store's id joins the
// retired ones unless already there, and previous is cleared. With `name` given, the recorded name
// must match too.
Storage::Change retire_previous(std::optional<std::string> store, std::optional<std::string> name = std::nullopt);
// Hands back this Mac's spill id in *id, making and recording a new one when there is none. When no
// random id can be read, nothing changes and *id stays empty.
Storage::Change spill_id(std::optional<std::string>* id);
Storage::Change set_limit(std::optional<uint64_t> limit);
Storage::Change set_fallback(bool fallback);

}  // namespace change

}  // namespace pelk::stores
