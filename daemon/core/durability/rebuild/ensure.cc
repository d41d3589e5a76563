#include "daemon/core/durability/rebuild/ensure.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "daemon/core/durability/durable/durable.h"
#include "daemon/core/durability/rebuild/index_state.h"
#include "daemon/core/durability/rebuild/owed_walk.h"
#include "daemon/core/durability/rebuild/quarantine.h"
#include "daemon/core/durability/rebuild/shown_path.h"
#include "daemon/core/durability/rebuild/spill.h"
#include "daemon/core/durability/rebuild/take_back.h"
#include "daemon/core/index/index.h"
#include "daemon/core/publication/manifest/rebuild.h"
#include "daemon/core/stores/store.h"
#include "daemon/core/stores/stores.h"
#include "platform/clock.h"
#include "platform/fault_point.h"
#include "platform/log.h"

namespace pelk::rebuild {
namespace {

constexpr std::chrono::seconds kProbe{2};

RebuildError io(IoError e) { return RebuildError{RebuildError::Io{std::move(e)}}; }

// How many block files a listing holds; an entry that cannot be read still counts.
IoResult<uint64_t> count_files(const std::string& folder) {
  PELK_ASSIGN(stores::Files walk, stores::files(folder));
  uint64_t n = 0;
  while (walk.next()) ++n;
  return n;
}

// The block files this Mac holds for the drive: its store's, and its spill folder's (one when that
// is away: what is there cannot be seen, so it must be assumed).
IoResult<uint64_t> held(const std::string& root, const Spilled& spill) {
  uint64_t n = 0;
  if (spill.where == Spilled::Where::Here) {
    PELK_ASSIGN(n, count_files(spill.folder));
  } else if (spill.where == Spilled::Where::Away) {
    n = 1;
  }
  PELK_ASSIGN(uint64_t mine, count_files(root));
  return n + mine;
}

// Nothing may be renamed or deleted by name in a store whose key is not proven to be this one.
RebuildResult<void> check_key(const std::string& root, const Key& drive_key) {
  auto opened = stores::Stores::open_existing_with(root, drive_key, std::nullopt);
  if (!opened) return Err(io(std::move(opened).error()));
  const char* why = nullptr;
  switch (opened->mac.names) {
    case stores::NamesTrust::OtherKey:
      why = "this store's marker names another drive key";
      break;
    case stores::NamesTrust::Unproven:
      why = "this store has no marker and its block files do not open under this drive key";
      break;
    case stores::NamesTrust::Unchecked:
      why = "this handle was opened for reading only";
      break;
    case stores::NamesTrust::Trusted:
      return {};
  }
  return Err(io(IoError::other(std::string("refusing to rename or delete block files by name: ") + why +
                               ". Nothing was changed")));
}

std::optional<Rebuild> empty_start(const std::string& reason) {
  log_line("pelkos: this drive root holds no index and no cached blocks, and the backend gave no namespace to "
           "rebuild from (" + reason + "); starting it EMPTY. If this drive is not new, do not save into it: stop "
           "the daemon, fix the backend, and start it again");
  return std::nullopt;
}

// The files a resumed walk finds already in its quarantine folder: block files an earlier run
// moved there before it died.
void count_moved(SetAside& set_aside) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(set_aside.path, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("index.sqlite") || name == kReportName) continue;
    std::error_code size_ec;
    const uint64_t size = entry.file_size(size_ec);
    ++set_aside.block_files;
    if (!size_ec) set_aside.bytes += size;
  }
}

constexpr const char* kIndexFiles[] = {"", "-wal", "-shm", "-journal"};

// Moves the index that would not open, and the files beside it, into the quarantine folder: the
// one an earlier run that died already made and named in the marker, unless an index is kept
// there already, else a new one. The marker names the folder before anything moves.
RebuildResult<void> keep_broken_index(const std::string& root, const std::string& reason, int64_t now,
                                      std::optional<SetAside>& set_aside, OwedWalk& owed) {
  const std::string index_path = root + "/index.sqlite";
  auto holds_index = [](const std::string& folder) {
    for (const char* suffix : kIndexFiles) {
      struct stat st {};
      if (::lstat((folder + "/index.sqlite" + suffix).c_str(), &st) == 0) return true;
    }
    return false;
  };
  if (!set_aside || holds_index(set_aside->path)) {
    auto folder = quarantine_dir(root, now);
    if (!folder) return Err(io(std::move(folder).error()));
    set_aside = SetAside{std::move(folder).value(), 0, 0, false};
    count_moved(*set_aside);
  }
  set_aside->index_kept = true;
  owed.set_aside = set_aside->path.substr(root.size() + 1);
  owed.index_kept = true;
  if (auto r = owe_walk(root, owed); !r) return Err(io(std::move(r).error()));
  log_line("pelkos: " + in_root(index_path) + " will not open (" + reason + "); keeping it in " +
           in_root(set_aside->path) + " rather than deleting it, and rebuilding the namespace from the backend");
  for (const char* suffix : kIndexFiles) {
    const std::string from = index_path + suffix;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) continue;
    const std::string to = set_aside->path + "/index.sqlite" + suffix;
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      return Err(RebuildError{RebuildError::NotPreserved{from, IoError::last("move " + from + " to " + to)}});
    }
  }
  PELK_FAULT_POINT("rebuild.index_kept");
  return {};
}

// The backend answered that it holds neither a snapshot nor a manifest, under this key or any
// other: the drive is new. A failure to read either, a snapshot head that exists, or another key's
// data is no such proof.
bool new_drive(const snapshot::SnapshotError& snapshot, const manifest::ManifestError& manifests) {
  const auto* none = manifests.as<manifest::ManifestError::NoManifest>();
  return snapshot.kind() == snapshot::SnapshotError::Kind::NoSnapshots && !snapshot.numbers().empty() &&
         snapshot.numbers()[0] == 0 && none != nullptr && none->others == 0;
}

bool falls_back(const snapshot::SnapshotError& e) {
  using K = snapshot::SnapshotError::Kind;
  return e.kind() == K::HeadUnreadable || e.kind() == K::NoSnapshots || e.kind() == K::NoneUsable;
}

RebuildError index_failed(index::IndexError e) {
  return RebuildError{RebuildError::Manifest{manifest::ManifestError{manifest::ManifestError::Index{std::move(e)}}}};
}

// What the rebuild owes the drive once the new index is in place: this Mac's blocks walked against
// it, its spill folder taken back (or the marker that it is owed), the quarantine folder explained.
// Only then is the walk no longer owed.
RebuildResult<void> walk(const std::string& root, const Key& drive_key, const WallSeconds& now, OwedWalk owed,
                         Rebuild& done, std::optional<SetAside>& set_aside) {
  auto ix = index::Index::open(root + "/index.sqlite");
  if (!ix) return Err(index_failed(std::move(ix).error()));
  auto make_quarantine = [&]() -> RebuildResult<std::string> {
    auto folder = quarantine_dir(root, now());
    if (!folder) return Err(io(std::move(folder).error()));
    // The marker names the folder before the first block goes in, so a walk resumed after a crash
    // explains the same folder.
    owed.set_aside = folder->substr(root.size() + 1);
    owed.index_kept = false;
    if (auto r = owe_walk(root, owed); !r) return Err(io(std::move(r).error()));
    return std::move(folder).value();
  };
  PELK_ASSIGN(TakenBack mine, take_back(*ix, root, drive_key, set_aside, make_quarantine));
  done.taken_back += mine.taken_back;
  done.owed += mine.owed;

  auto where = spilled(root, drive_key);
  if (!where) return Err(io(std::move(where).error()));
  if (where->where == Spilled::Where::Here) {
    auto spilled_back = take_back_spilled(*ix, where->folder, drive_key);
    if (!spilled_back) return Err(io(std::move(spilled_back).error()));
    done.taken_back += spilled_back->taken_back;
    done.owed += spilled_back->owed;
  } else if (where->where == Spilled::Where::Away) {
    if (auto r = durable::write(root + "/" + kSpillMarker, kSpillMarkerText); !r) return Err(io(std::move(r).error()));
    log_line("pelkos: this Mac's spill folder is on the drive's storage disk, which is not connected; the saves "
             "spilled there are taken back into the rebuilt index when it is, and nothing is deleted meanwhile");
  }

  if (set_aside) {
    if (auto r = report(*set_aside); !r) return Err(io(std::move(r).error()));
    log_line("pelkos: " + std::to_string(set_aside->block_files) + " block file(s), " +
             std::to_string(set_aside->bytes) + " bytes, belong to no file in the rebuilt index and were moved to " +
             in_root(set_aside->path) +
             ". They are bytes this Mac wrote and never shipped, and their paths went with the index; nothing was "
             "deleted.");
  }
  if (done.owed > 0) {
    log_line("pelkos: " + std::to_string(done.owed) +
             " block(s) this Mac holds are on no backend payload and are owed again; the upload worker ships them. "
             "Until it does, those bytes exist here and nowhere else.");
  }
  if (auto r = walk_done(root); !r) return Err(io(std::move(r).error()));
  return {};
}

// An index that opens while the walk is still owed: an earlier open installed it and did not live
// to walk. The walk runs now, before anything serves the index.
RebuildResult<std::optional<Rebuild>> resume(const std::string& root, const Key& drive_key, const WallSeconds& now,
                                             const OwedWalk& owed) {
  const platform::Stopwatch timer;
  log_line("pelkos: this drive's index was rebuilt, but the walk of this Mac's block files against it did not "
           "finish; finishing it before the drive is served");
  Rebuild done;
  done.source = owed.source;
  std::optional<SetAside> set_aside;
  if (owed.set_aside) {
    set_aside = SetAside{root + "/" + *owed.set_aside, 0, 0, owed.index_kept};
    count_moved(*set_aside);
  }
  {
    auto ix = index::Index::open(root + "/index.sqlite");
    if (!ix) return Err(index_failed(std::move(ix).error()));
    auto files = ix->conn().query_int(owed.source == Source::Snapshot
                                          ? "SELECT COUNT(*) FROM files WHERE dir = 0 AND displaced IS NULL"
                                          : "SELECT COUNT(*) FROM files WHERE id <> 0");
    if (!files) return Err(index_failed(index::IndexError(std::move(files).error())));
    done.files = static_cast<uint64_t>(files->value_or(0));
  }
  PELK_TRY(walk(root, drive_key, now, owed, done, set_aside));
  done.set_aside = std::move(set_aside);
  done.took = std::chrono::nanoseconds(timer.nanos());
  return std::optional<Rebuild>{std::move(done)};
}

// A restore or rebuild that failed without installing anything owes no walk, unless the marker
// names a quarantine folder: the next open must still find it, and know an index was there.
void nothing_installed(const std::string& root, const OwedWalk& owed) {
  if (owed.set_aside) return;
  struct stat st {};
  if (::lstat((root + "/index.sqlite").c_str(), &st) != 0) (void)walk_done(root);
}

}  // namespace

int64_t wall_seconds() { return platform::wall_millis() / 1000; }

RebuildResult<std::optional<Rebuild>> ensure(const std::string& root, const Backend& backend, const Key& drive_key,
                                             const WallSeconds& now) {
  const std::string index_path = root + "/index.sqlite";
  const IndexState state = openable(index_path);
  switch (state.kind) {
    case IndexState::Kind::Opens: {
      auto owed = owed_walk(root);
      if (!owed) return Err(io(std::move(owed).error()));
      if (*owed) return resume(root, drive_key, now, **owed);
      return std::optional<Rebuild>{};
    }
    case IndexState::Kind::InUse:
      return std::optional<Rebuild>{};
    case IndexState::Kind::NewerSchema:
      return Err(RebuildError{RebuildError::Refused{*state.newer}});
    case IndexState::Kind::Missing:
    case IndexState::Kind::Unreadable:
      break;
  }
  const bool broken = state.kind == IndexState::Kind::Unreadable;
  const platform::Stopwatch timer;

  // A run that died or failed before its new index was linked in may have made a quarantine folder
  // already: the index it moved there, or blocks, are explained in that same folder, and a drive
  // whose index was moved there had an index, even though none is in the root now.
  std::optional<SetAside> set_aside;
  OwedWalk owed;
  auto earlier = owed_walk(root);
  if (!earlier) return Err(io(std::move(earlier).error()));
  if (*earlier && (*earlier)->set_aside) {
    owed = **earlier;
    set_aside = SetAside{root + "/" + *owed.set_aside, 0, 0, owed.index_kept};
    count_moved(*set_aside);
  }
  const bool had_index = broken || (set_aside && set_aside->index_kept);

  auto spill = spilled(root, drive_key);
  if (!spill) return Err(io(std::move(spill).error()));
  auto count = held(root, *spill);
  if (!count) return Err(io(std::move(count).error()));
  const uint64_t blocks = *count;
  if (blocks > 0) PELK_TRY(check_key(root, drive_key));

  if (backend.store == nullptr) {
    if (blocks == 0 && !had_index) return std::optional<Rebuild>{};
    return Err(RebuildError{RebuildError::NoBackend{blocks}});
  }
  snapshot::Store& store = *backend.store;
  const bool nothing_to_lose = blocks == 0 && !had_index;
  // With nothing here to lose, the backend's namespace may be all the drive has: a backend that
  // does not answer is no proof that it holds nothing, so the drive waits for the next open.
  if (nothing_to_lose) {
    auto probe = store.reachable(kProbe);
    if (!probe) return Err(RebuildError{RebuildError::Unreachable{std::move(probe).error()}});
  }

  if (broken) PELK_TRY(keep_broken_index(root, state.reason, now(), set_aside, owed));

  const cipher::Cipher cipher(drive_key);
  Rebuild done;
  // Owed before the new index can be linked in: a crash from then on leaves the marker behind.
  owed.source = Source::Snapshot;
  if (auto r = owe_walk(root, owed); !r) return Err(io(std::move(r).error()));
  auto restored = backend.restore ? backend.restore(store, backend.prefix, cipher, root)
                                  : snapshot::SnapshotResult<Restored>(Err(snapshot::SnapshotError::no_snapshots(0)));
  if (restored) {
    for (const std::string& path : restored->holes) {
      log_line("pelkos: " + path +
               " had unshipped blocks when this snapshot was taken; those bytes were only ever on this Mac");
    }
    done.source = Source::Snapshot;
    done.generation = restored->generation;
    done.taken_at = restored->taken_at;
    done.files = restored->files;
    done.holes = std::move(restored->holes);
  } else if (falls_back(restored.error())) {
    const std::string why = restored.error().text();
    log_line("pelkos: no index snapshot could be used (" + why +
             "); falling back to the file manifests, which is slower and cannot know about writes that never shipped");
    done.fallback = why;
    owed.source = Source::Manifests;
    if (auto r = owe_walk(root, owed); !r) return Err(io(std::move(r).error()));
    auto rebuilt = manifest::rebuild(store, backend.prefix, cipher, root);
    if (!rebuilt) {
      nothing_installed(root, owed);
      if (nothing_to_lose && new_drive(restored.error(), rebuilt.error())) return empty_start(rebuilt.error().display());
      return Err(RebuildError{RebuildError::Manifest{std::move(rebuilt).error()}});
    }
    done.source = Source::Manifests;
    done.files = rebuilt->rows;
    done.holes = std::move(rebuilt->holes);
  } else {
    nothing_installed(root, owed);
    return Err(RebuildError{RebuildError::Snapshot{std::move(restored).error()}});
  }
  PELK_FAULT_POINT("rebuild.installed");

  PELK_TRY(walk(root, drive_key, now, owed, done, set_aside));
  done.set_aside = std::move(set_aside);
  done.took = std::chrono::nanoseconds(timer.nanos());
  return std::optional<Rebuild>{std::move(done)};
}

}  // namespace pelk::rebuild
