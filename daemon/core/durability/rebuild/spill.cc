/*
 * Locates this Mac's spill folder from the opened stores, then walks its block files and claims in
 * the index those it knows. reconcile_spill chains the two behind a marker file: the marker asks
 * for the work, and it goes only once the whole walk has succeeded. Index errors are turned into
 * IoError, so callers deal with one error type.
 */
#include "daemon/core/durability/rebuild/spill.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "daemon/core/stores/storage.h"
#include "daemon/core/stores/store.h"
#include "daemon/core/stores/stores.h"
#include "platform/log.h"

namespace pelk::rebuild {
namespace {

IoError as_io(const index::IndexError& e) { return IoError::other(e.display()); }

}  // namespace

IoResult<Spilled> spilled(const std::string& root, const Key& drive_key) {
  auto opened = stores::Stores::open_existing_with(root, drive_key, std::nullopt);
  if (!opened) {
    // No stores at the root count as no spill folder, not as a failure.
    if (opened.error().is_not_found()) return Spilled{};
    return opened.failure();
  }
  if (opened->spill) return Spilled{Spilled::Where::Here, opened->spill->dir};
  if (opened->disk_away) {
    auto record = stores::Storage::read(root);
    // An unreadable record may name a disk: its spill folder must be taken as there.
    if (!record || record->home) return Spilled{Spilled::Where::Away, {}};
  }
  return Spilled{};
}

IoResult<TakenBack> take_back_spilled(index::Index& ix, const std::string& folder, const Key& drive_key) {
  const stores::Stores set = stores::Stores::fresh(folder, drive_key);
  PELK_ASSIGN(stores::Files walk, stores::files(folder));
  TakenBack counts;
  uint64_t unknown = 0;
  while (auto entry = walk.next()) {
    if (!*entry) continue;
    const Hash hash = set.hash_of(**entry);
    // The question comes before admit, so a hash the index does not know is only counted.
    auto known = ix.knows(hash);
    if (!known) return Err(as_io(known.error()));
    if (!*known) {
      ++unknown;
      continue;
    }
    auto admitted = ix.admit(hash);
    if (!admitted) return Err(as_io(admitted.error()));
    if (*admitted) ++counts.taken_back;
    // Runs whatever admit answered, so the two counts are independent: a block already resident
    // can still add to owed.
    auto reowned = ix.reown_unshipped(hash);
    if (!reowned) return Err(as_io(reowned.error()));
    if (*reowned) ++counts.owed;
  }
  if (unknown > 0) {
    log_line("pelkos: " + std::to_string(unknown) +
             " block file(s) in this Mac's spill folder on the drive's storage disk belong to no file in the rebuilt "
             "index; they are left where they are, and nothing deletes them");
  }
  return counts;
}

ReconcileSpill reconcile_spill(const std::string& root, const Key& drive_key) {
  auto failed = [](IoError e) { return ReconcileSpill{ReconcileSpill::Outcome::Failed, {}, std::move(e)}; };
  const std::string marker = root + "/" + kSpillMarker;
  struct stat st {};
  // lstat looks at the marker itself, so a symbolic link there counts as present whatever it
  // points to. Only ENOENT means no work; another errno is a failure, since the marker may exist.
  if (::lstat(marker.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return failed(IoError::last("look at " + marker));
  }
  auto where = spilled(root, drive_key);
  if (!where) return failed(std::move(where).error());
  // With the folder away, the marker stays and a later call tries again.
  if (where->where != Spilled::Where::Here) return {};
  auto ix = index::Index::open(root + "/index.sqlite");
  if (!ix) return failed(as_io(ix.error()));
  auto counts = take_back_spilled(*ix, where->folder, drive_key);
  if (!counts) return failed(std::move(counts).error());
  if (::unlink(marker.c_str()) != 0) return failed(IoError::last("remove " + marker));
  log_line("pelkos: this Mac's spill folder is back: " + std::to_string(counts->taken_back) +
           " block(s) taken back into the index, " + std::to_string(counts->owed) + " owed to the backend again");
  return ReconcileSpill{ReconcileSpill::Outcome::Done, *counts, std::nullopt};
}

}  // namespace pelk::rebuild
