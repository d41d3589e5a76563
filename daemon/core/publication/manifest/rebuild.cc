/*
 * Turns the manifests listed under a drive's folder into rows and the rows into an installed
 * index. Keys are cut into chunks and fetched, opened and decoded on worker threads; the results
 * come back in key order, are split into rows and reasons, and the rows go to `build` in a work
 * folder. `install` then gives the finished file its real name. The lifecycle lock is taken before
 * the check for an existing index and held until the new one has been opened once. Trouble with
 * one manifest is recorded in the result, while trouble with the listing, lock, build or install
 * ends the call.
 */
#include "daemon/core/publication/manifest/rebuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <span>

#include "daemon/core/index/index.h"
#include "daemon/core/index/locks.h"
#include "daemon/core/publication/manifest/build.h"
#include "daemon/core/publication/manifest/names.h"
#include "daemon/core/publication/manifest/row.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::manifest {
namespace {

ManifestError io(IoError e) { return ManifestError{ManifestError::Io{std::move(e)}}; }
ManifestError not_rebuilt(std::string text) { return ManifestError{ManifestError::NotRebuilt{std::move(text)}}; }

// What fetching one manifest came to: its row, or why there is none.
struct Fetched {
  // When this is empty, `reason` says why; when it is set, `reason` stays empty.
  std::optional<ManifestRow> row;
  std::string reason;
};

// The keys are a view into the caller's vector, which must outlive the chunk. One thread fills
// `results`, so no lock is needed.
struct Chunk {
  std::span<const std::string> keys;
  std::vector<Fetched> results;
};

// Adds exactly one result per key, failures included, because the caller matches results to keys
// by position.
void fetch(Chunk& chunk, snapshot::Store& store, const std::string& folder, const cipher::Cipher& cipher) {
  const std::string ns = cipher.snapshot_namespace();
  for (const std::string& key : chunk.keys) {
    Fetched out;
    // Rebuilds the associated data from the object's own name, the part after the folder. A
    // manifest stored under another file's name therefore does not open. The key must begin with
    // `folder`.
    const std::string aad = ns + "/" + key.substr(folder.size());
    auto got = store.get(key, kLargestManifest);
    if (!got) {
      out.reason = got.error().text();
    } else {
      auto plain = cipher.open_snapshot(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(aad.data()),
                                                                 aad.size()),
                                        got->bytes);
      if (!plain) {
        out.reason = "ciphertext failed authentication (wrong key, wrong hash, or tampered)";
      } else if (auto row = decode(*plain)) {
        out.row = std::move(row);
      } else {
        out.reason = "not a manifest this build can read";
      }
    }
    chunk.results.push_back(std::move(out));
  }
}

// Every key's result, in key order.
std::vector<Fetched> fetch_all(snapshot::Store& store, const std::string& folder, const cipher::Cipher& cipher,
                               const std::vector<std::string>& keys) {
  // Rounded up, so there are never more than kRebuildWorkers chunks: 17 keys give 2 per chunk and
  // 9 chunks.
  const size_t per_chunk = std::max<size_t>(1, (keys.size() + kRebuildWorkers - 1) / kRebuildWorkers);
  std::vector<Chunk> chunks;
  for (size_t at = 0; at < keys.size(); at += per_chunk) {
    chunks.push_back(Chunk{std::span<const std::string>(keys).subspan(at, std::min(per_chunk, keys.size() - at)), {}});
  }
  // The vector of chunks is complete by now; growing it while threads hold references into it
  // would leave them dangling.
  platform::run_on_threads(chunks.size(), [&](size_t i) { fetch(chunks[i], store, folder, cipher); });
  std::vector<Fetched> all;
  all.reserve(keys.size());
  for (Chunk& chunk : chunks) {
    for (Fetched& f : chunk.results) all.push_back(std::move(f));
  }
  return all;
}

// How many drive namespaces other than this one have manifests under the prefix.
ManifestResult<uint64_t> other_namespaces(snapshot::Store& store, const std::string& prefix,
                                          const cipher::Cipher& cipher) {
  const std::string top = join(prefix, "manifests/");
  auto listed = store.list(top);
  if (!listed) return Err(ManifestError{ManifestError::Backend{std::move(listed).error()}});
  const std::string ours = cipher.snapshot_namespace();
  std::set<std::string> others;
  for (const snapshot::Entry& e : *listed) {
    if (!e.key.starts_with(top)) continue;
    std::string rest = e.key.substr(top.size());
    // For a rest of "abc/01" this is "abc"; without a slash the whole rest is taken. The set
    // counts a namespace once however many manifests it has.
    std::string ns = rest.substr(0, rest.find('/'));
    if (!ns.empty() && ns != ours) others.insert(ns);
  }
  return static_cast<uint64_t>(others.size());
}

std::chrono::nanoseconds since(int64_t start) { return std::chrono::nanoseconds(platform::monotonic_nanos() - start); }

// Errors are dropped because this is cleanup. Where leftovers would matter, before the work folder
// is made, the mkdir that follows fails on them.
void remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

ManifestResult<void> install(const std::string& work, const std::string& root, const std::string& index_path) {
  // A hard link fails if the name is already taken, where a rename would replace the file there.
  // It also leaves the finished index in place when the work folder, with its first name, is
  // removed.
  int linked = ::link((work + "/index.sqlite").c_str(), index_path.c_str());
  // Saved at once, since removing the folder may overwrite errno.
  int link_errno = errno;
  remove_tree(work);
  if (linked != 0) return Err(io(IoError::from_errno("link the rebuilt index as " + index_path, link_errno)));
  // The new name must survive a power cut before anything relies on it.
  if (auto r = platform::flush_folder(root); !r) return Err(io(std::move(r).error()));
  return {};
}

}  // namespace

ManifestResult<ManifestRebuild> rebuild(snapshot::Store& store, const std::string& prefix,
                                        const cipher::Cipher& cipher, const std::string& root) {
  {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return Err(io(IoError::from_errno("make " + root, ec.value())));
  }
  const std::string index_path = root + "/index.sqlite";
  // Taken before looking for an existing index, so that two rebuilds of one root cannot both find
  // it empty.
  auto lock = index::lifecycle_lock(index_path, /*exclusive=*/true);
  if (!lock) return Err(ManifestError{ManifestError::Index{std::move(lock).error()}});
  // The side files count as an index too: SQLite could apply a leftover log or journal to the new
  // database. lstat also notices a symlink whose target is gone.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    struct stat st {};
    const std::string p = index_path + suffix;
    if (::lstat(p.c_str(), &st) == 0) return Err(ManifestError{ManifestError::Exists{p}});
  }

  ManifestRebuild out;
  const int64_t fetch_start = platform::monotonic_nanos();
  const std::string folder = manifest::folder(prefix, cipher);
  auto listed = store.list(folder);
  if (!listed) return Err(ManifestError{ManifestError::Backend{std::move(listed).error()}});
  std::vector<std::string> keys;
  for (const snapshot::Entry& e : *listed) {
    // Judged by the size in the listing, so nothing is downloaded for it.
    if (e.size > kLargestManifest) {
      log_line("pelkos: manifest " + e.key + " is " + std::to_string(e.size) + " bytes, past the " +
               std::to_string(kLargestManifest) + " this build will read; the file it describes is NOT in the "
               "rebuilt index");
      out.unreadable.emplace_back(e.key, std::to_string(e.size) + " bytes, past the " +
                                             std::to_string(kLargestManifest) + "-byte limit");
      continue;
    }
    keys.push_back(e.key);
  }
  if (keys.empty()) {
    PELK_ASSIGN(uint64_t others, other_namespaces(store, prefix, cipher));
    return Err(ManifestError{ManifestError::NoManifest{others}});
  }

  std::vector<Fetched> fetched = fetch_all(store, folder, cipher, keys);
  std::vector<ManifestRow> rows;
  rows.reserve(fetched.size());
  for (size_t i = 0; i < fetched.size(); ++i) {
    if (fetched[i].row) {
      rows.push_back(std::move(*fetched[i].row));
      continue;
    }
    // `fetched` and `keys` run in step, so index i names the object this reason belongs to.
    log_line("pelkos: manifest " + keys[i] + " could not be read (" + fetched[i].reason +
             "); the file it describes is NOT in the rebuilt index");
    out.unreadable.emplace_back(keys[i], fetched[i].reason);
  }
  out.fetch_time = since(fetch_start);
  const int64_t build_start = platform::monotonic_nanos();

  // Lies inside the root because a hard link cannot cross file systems. The process id can repeat,
  // so a folder left by an earlier run under the same id is removed first.
  const std::string work = root + "/.rebuild-" + std::to_string(::getpid());
  remove_tree(work);
  if (::mkdir(work.c_str(), 0700) != 0) return Err(io(IoError::last("make " + work)));
  auto built = build(work + "/index.sqlite", rows);
  if (!built) {
    remove_tree(work);
    return std::move(built).failure();
  }
  // Past this point the index is in place, and a failure below does not take it away; another
  // rebuild of this root would then stop with Exists.
  PELK_TRY(install(work, root, index_path));

  // Downgraded rather than released, so a shared hold still covers the trial open.
  if (auto r = lock->make_shared(); !r) {
    return Err(not_rebuilt("could not settle the rebuild lock on " + index::lifecycle_lock_path(index_path) + ": " +
                           r.error().text));
  }
  {
    // The inner scope closes this trial index before the lock is released.
    auto opened = index::Index::open(index_path);
    if (!opened) return Err(not_rebuilt("installed, but it does not open: " + opened.error().display()));
  }
  lock->release();

  // Both lists are logged before they are moved into the result below.
  for (int64_t id : built->unreachable) {
    log_line("pelkos: rebuilt row " + std::to_string(id) +
             " has no path to the drive root, so nothing will list it; its blocks are held, not lost");
  }
  for (const std::string& path : built->unshipped) {
    log_line("pelkos: " + path + " has a block that never shipped: those bytes were only ever on the Mac that was lost");
  }
  out.unreachable = std::move(built->unreachable);
  out.holes = std::move(built->unshipped);
  out.rows = built->rows;
  out.blocks = built->blocks;
  // Covers the build, the install and the trial open; listing, fetching and decoding are in
  // `fetch_time`.
  out.build_time = since(build_start);
  return out;
}

}  // namespace pelk::manifest
