/*
 * Sweeps old partial files, then deletes old block files the index does not call resident.
 * scrub_before keeps a fixed order: open the stores, check the names, refuse an empty index beside
 * block files, and only then delete. Block files are gathered into batches without the lock held
 * here, and remove_unclaimed asks the index again under the exclusive lock before it deletes. Both
 * phases delete through remove_if_old, which applies the cutoff and adds up the bytes. An error
 * ends the scrub at once: files already removed stay removed, and no report is returned.
 */
#include "daemon/core/cache/scrub.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "daemon/core/cache/blocks_lock.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/index/index.h"
#include "daemon/core/stores/stores.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::cache {
namespace {

CacheError refuse(std::string why) { return CacheError(CacheError::Names{std::move(why)}); }

// Strictly earlier: a file stamped exactly at the cutoff stays. With a cutoff of 100 s and 500 ns,
// 100 s and 499 ns is before it and 100 s and 500 ns is not.
bool before(const struct timespec& t, const struct timespec& cutoff) {
  return t.tv_sec < cutoff.tv_sec || (t.tv_sec == cutoff.tv_sec && t.tv_nsec < cutoff.tv_nsec);
}

// Removes one leftover when it is older than the cutoff. Answers whether it went; a file already
// gone is passed over, any other failure ends the scrub.
IoResult<bool> remove_if_old(const std::string& path, const struct timespec& cutoff, uint64_t& bytes) {
  struct stat st {};
  // lstat judges a symbolic link by its own time and size, which matches unlink, since that
  // removes the link and not its target.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    return Err(IoError::last("read the metadata of " + path));
  }
  if (!before(st.st_mtim, cutoff)) return false;
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return false;
    return Err(IoError::last("remove " + path));
  }
  // Added only after the unlink succeeded, so the total covers just the files that really went.
  bytes += static_cast<uint64_t>(st.st_size);
  return true;
}

// The entries of a store's "tmp" folder; a missing folder holds nothing.
IoResult<std::vector<std::string>> tmp_entries(const std::string& store_dir) {
  std::string dir = platform::join(store_dir, "tmp");
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    if (errno == ENOENT) return std::vector<std::string>{};
    return Err(IoError::last("list " + dir));
  }
  std::vector<std::string> out;
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) {
      // Saved before closedir, which may overwrite errno.
      int err = errno;
      ::closedir(d);
      if (err != 0) return Err(IoError::from_errno("list " + dir, err));
      return out;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    out.push_back(platform::join(dir, name));
  }
}

Result<void, CacheError> names_trusted(const stores::Store& mac) {
  switch (mac.names) {
    case stores::NamesTrust::Trusted:
      return {};
    case stores::NamesTrust::OtherKey:
      return Err(refuse("this store's marker names another drive key"));
    case stores::NamesTrust::Unproven:
      return Err(refuse("this store has no marker and its block files do not open under this drive key"));
    // Leaves the switch for the refusal below, so a store whose names were not checked is turned
    // down like the proven mismatches.
    case stores::NamesTrust::Unchecked:
      break;
  }
  return Err(refuse("this handle was opened for reading only"));
}

IoResult<uint64_t> count_block_files(const std::string& root) {
  PELK_ASSIGN(stores::Files walk, stores::files(root));
  uint64_t n = 0;
  while (auto item = walk.next()) {
    // One entry that cannot be read fails the count, so the refusal never quotes a number that is
    // too low.
    if (!item->ok()) return std::move(*item).failure();
    ++n;
  }
  return n;
}

bool has_blocks_folder(const std::string& root) {
  struct stat st {};
  return ::stat(platform::join(root, "blocks").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Candidate {
  std::string path;
  cipher::Hash hash;
};

// Deletes, under one exclusive hold of the blocks lock, the batch's files whose block is still not
// resident now that nothing can claim or admit beside the deletions.
Result<void, CacheError> remove_unclaimed(const std::string& root, index::Index& index,
                                          const std::vector<Candidate>& batch, const struct timespec& cutoff,
                                          ScrubReport& report) {
  // Held until the function returns, so the residency answer for each file still stands when that
  // file is unlinked.
  PELK_ASSIGN(BlocksLock lock, in_turn(root, true));
  for (const Candidate& c : batch) {
    auto resident = index.have(c.hash);
    if (!resident) return Err(carry_index(std::move(resident).error()));
    // Covers resident blocks that the walk put in the batch as well as those admitted since; both
    // keep their files.
    if (*resident) continue;
    PELK_ASSIGN(bool removed, remove_if_old(c.path, cutoff, report.bytes));
    if (removed) ++report.unclaimed;
  }
  return {};
}

}  // namespace

Result<ScrubReport, CacheError> scrub_before(const std::string& root, const cipher::Key& key, index::Index& index,
                                             const struct timespec& cutoff) {
  // Without a blocks folder there are no block files to judge; only this Mac's own partial files
  // can be left, and they are swept below like any others.
  const bool blocks_there = has_blocks_folder(root);
  stores::Stores set = stores::Stores::fresh(root, key);
  if (blocks_there) {
    auto opened = stores::Stores::open_existing_with(root, key, std::nullopt);
    if (!opened) return Err(CacheError(std::move(opened).error()));
    set = std::move(opened).value();
    // Comes before the first deletion, so a refusal leaves even the partial files in place.
    PELK_TRY(names_trusted(set.mac));
  }

  auto empty = index.is_empty();
  if (!empty) return Err(carry_index(std::move(empty).error()));
  // Against an empty index every block would look unclaimed and the whole store could be deleted.
  // With no block files there is nothing to lose, and the scrub goes on to the partial files.
  if (*empty && blocks_there) {
    PELK_ASSIGN(uint64_t n, count_block_files(root));
    if (n > 0) return Err(CacheError(CacheError::EmptyIndex{n}));
  }

  ScrubReport report;
  {
    // This hold ends with the scope, before the walk below, where remove_unclaimed takes the same
    // lock for each batch.
    PELK_ASSIGN(BlocksLock lock, in_turn(root, true));
    std::vector<const stores::Store*> swept{&set.mac};
    // The storage disk joins the sweep only when its guard passes; otherwise its partial files
    // wait for another scrub.
    if (set.disk && set.disk->guard().ok()) swept.push_back(&*set.disk);
    for (const stores::Store* s : swept) {
      // The mover's files in tmp/, and the block writes' beside their blocks in the shard folders.
      PELK_ASSIGN(std::vector<std::string> entries, tmp_entries(s->dir));
      PELK_ASSIGN(std::vector<std::string> beside, stores::shard_temporaries(s->dir));
      entries.insert(entries.end(), beside.begin(), beside.end());
      for (const std::string& p : entries) {
        PELK_ASSIGN(bool removed, remove_if_old(p, cutoff, report.bytes));
        if (removed) ++report.partial;
      }
    }
  }

  if (blocks_there) {
    PELK_ASSIGN(stores::Files walk, stores::files(root));
    std::vector<Candidate> batch;
    bool more = true;
    while (more) {
      batch.clear();
      size_t looked = 0;
      // Counts files looked at, not files kept, so a batch may hold fewer than 1024 or none. With
      // 1029 files the passes look at 1024 and then 5.
      while (looked < kScrubBatch) {
        auto item = walk.next();
        if (!item) {
          more = false;
          break;
        }
        if (!item->ok()) return Err(CacheError(std::move(*item).error()));
        ++looked;
        const stores::BlockFile& f = item->value();
        cipher::Hash hash = set.hash_of(f);
        if (f.sharded) {
          auto resident = index.have(hash);
          if (!resident) return Err(carry_index(std::move(resident).error()));
          // A file is tried against the key only when no resident row vouches for it. One that
          // does not open is counted and kept out of the batch, so it cannot reach the deletion.
          if (!*resident && !set.opens(f)) {
            ++report.foreign;
            continue;
          }
        }
        batch.push_back(Candidate{f.path, hash});
      }
      // An empty batch takes no lock, as when every file in the pass was foreign or the walk had
      // just ended.
      if (!batch.empty()) PELK_TRY(remove_unclaimed(root, index, batch, cutoff, report));
    }
  }

  if (report.foreign > 0) {
    log_line("pelkos-core: scrub: " + std::to_string(report.foreign) +
             " sealed block file(s) no row claims do not open under this drive key (another key's, damaged, or "
             "unreadable); left on disk, never unlinked by name");
  }
  return report;
}

}  // namespace pelk::cache
