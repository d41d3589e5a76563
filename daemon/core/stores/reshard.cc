/*
 * Moves block files that lie flat in root/blocks, named by 64 hexadecimal digits, to the sharded
 * paths the Mac store gives for their hashes. The main loop lists a batch without the lock, checks
 * a sample against the drive key until one settles the question, then renames under the cache's
 * lock for a short hold. Whatever a hold leaves behind is found by the next listing, and the loop
 * ends when a listing comes back empty. Only then are the shards settled and the layout marker
 * written, in that order. A retry wrapper repeats failed runs but passes refusals straight back.
 */
#include "daemon/core/stores/reshard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/durability/durable/durable.h"
#include "daemon/core/stores/stores.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/fault_point.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::stores {

namespace {

constexpr size_t kBatch = 256;
constexpr size_t kSample = 16;
// 50 ms, tested between files, so one slow file can overrun it. If time runs out after 100 files
// of a batch of 256, the other 156 stay flat and are listed again.
constexpr int64_t kHoldNanos = 50'000'000;

// The path keeps the name's letter case as listed, while the hash is decoded, so two names
// differing only in case lead to the same target.
struct Flat {
  std::string path;
  Hash hash;
};

bool is_hex64(std::string_view n) {
  if (n.size() != 64) return false;
  for (char c : n) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Up to kBatch entries of blocks that are not folders and are named by 64 hexadecimal digits.
IoResult<std::vector<Flat>> collect(const std::string& blocks) {
  DIR* d = ::opendir(blocks.c_str());
  if (d == nullptr) return Err(IoError::last("list " + blocks));
  std::vector<Flat> out;
  // readdir answers null both at the end and on failure, and only errno tells them apart. It is
  // cleared before each call, or a leftover value would pass for a failed listing.
  errno = 0;
  while (out.size() < kBatch) {
    dirent* e = ::readdir(d);
    if (e == nullptr) break;
    std::string_view n = e->d_name;
    if (!is_hex64(n)) {
      errno = 0;
      continue;
    }
    bool folder = e->d_type == DT_DIR;
    // Some filesystems do not fill in the entry type, so the file itself is asked. If that fails,
    // the entry counts as a file and the later rename meets the error.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      folder = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!folder) {
      Flat f;
      f.path = blocks + "/" + std::string(n);
      // The name has already passed is_hex64, so its 64 digits give 32 bytes and the decode's
      // result is not looked at.
      platform::Bytes bytes;
      (void)platform::from_hex(n, bytes);
      std::copy(bytes.begin(), bytes.end(), f.hash.begin());
      out.push_back(std::move(f));
    }
    errno = 0;
  }
  // Saved first because closedir may change errno.
  int err = errno;
  ::closedir(d);
  if (err != 0) return Err(IoError::from_errno("list " + blocks, err));
  return out;
}

bool hashes_to(const std::string& bytes, const Hash& hash) {
  return cipher::same(cipher::block_hash(platform::as_bytes(bytes)), hash);
}

// A sealed copy verifies when it opens under the key for its hash (opening checks the plaintext's
// hash too), or, not opening, its own bytes hash to the hash.
bool verifies(const cipher::Cipher& c, const std::string& path, const Hash& hash) {
  auto bytes = platform::read_file(path);
  if (!bytes) return false;
  return c.open(hash, platform::as_bytes(*bytes)).ok() || hashes_to(*bytes, hash);
}

// Moves the flat file onto target unless a file is already there (EEXIST). Once the volume has
// shown it has no exclusive rename, `checked` is set and the move looks for the target first and
// then renames plainly.
IoResult<void> move_unless_there(const std::string& from, const std::string& to, const platform::RenameCalls& renames,
                                 bool& checked) {
  // The flag belongs to the caller and stays set for the rest of the run, so the exclusive call is
  // not tried again for each file.
  if (!checked) {
    auto moved = platform::rename_exclusive(from, to, renames);
    if (moved || !platform::lacks_exclusive_rename(moved.error())) return moved;
    checked = true;
    if (first_time("reshard without exclusive rename")) {
      log_line("pelkos-core: this volume has no exclusive rename; the reshard checks for a sealed copy and then "
               "renames, which a save landing in between can lose to (it then keeps the flat copy's identical bytes)");
    }
  }
  // lstat makes even a dangling link count as present. The EEXIST made here lets the caller treat
  // both ways of moving alike.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return Err(IoError::from_errno("rename " + from + " to " + to, EEXIST));
  if (errno != ENOENT) return Err(IoError::last("look for " + to));
  if (::rename(from.c_str(), to.c_str()) != 0) return Err(IoError::last("rename " + from + " to " + to));
  return {};
}

// The Names kind marks a refusal, which until_done does not retry.
cache::CacheError refuse(std::string why) { return cache::CacheError(cache::CacheError::Names{std::move(why)}); }

}  // namespace

Result<Resharded, cache::CacheError> reshard(const std::string& root, const Key& drive_key, ReshardTrace* trace,
                                             const platform::RenameCalls& renames, const platform::NanosClock& clock) {
  auto opened = Stores::open_mac(root, drive_key);
  if (!opened) {
    if (opened.error().is_not_found()) return Resharded{};
    return Err(cache::CacheError(std::move(opened).error()));
  }
  const Store& mac = opened->mac;
  switch (mac.names) {
    case NamesTrust::OtherKey:
      return Err(refuse("this store's marker names another drive key"));
    case NamesTrust::Unproven:
      return Err(refuse("this store has no marker and its block files do not open under this drive key"));
    case NamesTrust::Unchecked:
      return Err(refuse("this handle was opened for reading only"));
    case NamesTrust::Trusted:
      break;
  }
  cipher::Cipher c(drive_key);
  const std::string blocks = root + "/blocks";
  Resharded done;
  bool proven = false;
  bool check_then_rename = false;

  for (;;) {
    auto batch = collect(blocks);
    if (!batch) return Err(cache::CacheError(std::move(batch).error()));
    if (batch->empty()) break;
    if (trace != nullptr) trace->batches.push_back(batch->size());

    if (!proven) {
      uint32_t read = 0, open = 0, plain = 0, neither = 0;
      for (size_t i = 0; i < batch->size() && i < kSample; ++i) {
        auto bytes = platform::read_file((*batch)[i].path);
        if (!bytes) continue;
        ++read;
        if (c.open((*batch)[i].hash, platform::as_bytes(*bytes)).ok()) {
          ++open;
        } else if (hashes_to(*bytes, (*batch)[i].hash)) {
          ++plain;
        } else {
          ++neither;
        }
      }
      // One opened block is enough: 1 open and 15 neither proves the key, while 15 plain and 1
      // neither is refused as "1 of 16".
      if (open > 0) {
        proven = true;
      } else if (neither > 0) {
        return Err(refuse(std::to_string(neither) + " of " + std::to_string(read) +
                          " sampled block file(s) do not open under this drive key and none did; nothing was renamed"));
      } else if (plain > 0) {
        log_line("pelkos-core: the " + std::to_string(plain) +
                 " flat block file(s) sampled are plaintext from before t:sec04, which prove no key; they are renamed "
                 "under the key this store's marker names");
        // Later batches skip the sampling, so this message appears at most once a run.
        proven = true;
      }
    }

    auto lock = cache::in_turn(root, false);
    if (!lock) return Err(cache::CacheError(std::move(lock).error()));
    const int64_t held_from = clock();
    for (size_t i = 0; i < batch->size(); ++i) {
      // The first file always goes, so every hold makes progress.
      if (i > 0 && clock() - held_from > kHoldNanos) break;
      const Flat& f = (*batch)[i];
      std::string target = mac.sharded(f.hash);
      auto moved = move_unless_there(f.path, target, renames, check_then_rename);
      // Not found can mean a missing shard folder or a vanished flat file. Making the folder and
      // trying once more separates them: a second not found means the source went after the
      // listing.
      if (!moved && moved.error().is_not_found()) {
        if (auto made = volume::make_dir(platform::folder_of(target)); !made) {
          return Err(cache::CacheError(std::move(made).error()));
        }
        moved = move_unless_there(f.path, target, renames, check_then_rename);
      }
      if (moved) {
        ++done.renamed;
        PELK_FAULT_POINT("reshard.renamed");
        continue;
      }
      if (moved.error().is_not_found()) continue;  // the flat file has gone
      if (moved.error().code != EEXIST) return Err(cache::CacheError(std::move(moved).error()));
      if (verifies(c, target, f.hash)) {
        // The sealed copy is settled before the flat one is unlinked. In the other order, the only
        // remaining copy could be one not yet settled.
        if (auto settled = durable::settle(target); !settled) return Err(cache::CacheError(std::move(settled).error()));
        if (::unlink(f.path.c_str()) != 0 && errno != ENOENT) {
          return Err(cache::CacheError(IoError::last("remove " + f.path)));
        }
        ++done.removed;
        continue;
      }
      log_line("pelkos-core: reshard: a block's sealed copy does not verify; its flat copy replaces it");
      if (::rename(f.path.c_str(), target.c_str()) != 0) {
        return Err(cache::CacheError(IoError::last("rename " + f.path + " to " + target)));
      }
      ++done.renamed;
    }
    if (trace != nullptr) trace->hold_nanos.push_back(clock() - held_from);
    lock->release();
  }

  // A store with nothing flat but another layout still goes on, to get its marker.
  if (done.renamed == 0 && done.removed == 0 && mac.layout == 2u) return done;
  // Settling comes before the marker, so that layout 2 is not recorded ahead of the renames it
  // describes.
  if (auto settled = Store::settle_shards(root); !settled) return Err(cache::CacheError(std::move(settled).error()));
  if (auto marked = write_marker(root, 2, c.names_check()); !marked) {
    return Err(cache::CacheError(std::move(marked).error()));
  }
  if (done.renamed > 0 || done.removed > 0) {
    log_line("pelkos-core: " + std::to_string(done.renamed) + " block file(s) renamed into sealed shards, " +
             std::to_string(done.removed) + " flat duplicate(s) of a verified sealed copy removed; this store is layout 2");
  }
  return done;
}

// Runs at least once, even with attempts at 0. With 3 attempts that all fail, run is called three
// times and between twice, and the last error is returned.
Result<Resharded, cache::CacheError> until_done(uint32_t attempts, const ReshardRun& run,
                                                const std::function<void(const cache::CacheError&)>& between) {
  for (uint32_t attempt = 1;; ++attempt) {
    auto done = run();
    if (done.ok() || done.error().as<cache::CacheError::Names>() != nullptr || attempt >= attempts) return done;
    between(done.error());
  }
}

}  // namespace pelk::stores
