/*
 * Takes the exclusive lifecycle lock, clears old staging folders, and gathers candidate
 * generations from HEAD or, failing that, from a listing. Candidates are checked in order inside
 * one staging folder until one passes; that copy is linked into place, opened and given its final
 * marks. Rejected candidates only add a reason, while store, disk and SQL errors end the restore.
 * Doubts that do not stop it, such as a missing HEAD or a possible rollback, are returned as
 * notes.
 */
#include "daemon/core/durability/snapshot/restore.h"

#include <dirent.h>

#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "daemon/core/durability/snapshot/candidate_check.h"
#include "daemon/core/durability/snapshot/candidates.h"
#include "daemon/core/durability/snapshot/check_empty.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/install.h"
#include "daemon/core/durability/snapshot/last_seen.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/staging.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/locks.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::snapshot {
namespace {

constexpr std::string_view kLeftoverLabel = "a staging copy an interrupted restore left behind";
constexpr std::string_view kStagingLabel = "a restore's staging copy";

// Removes every staging folder a crashed restore left in the root, with a note for each.
SnapshotResult<void> clear_leftovers(const std::string& root, std::vector<std::string>& notes) {
  // Paths are collected first and removed once the folder is closed, so the listing does not
  // change while it is being read.
  std::vector<std::string> found;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(root.c_str()), ::closedir);
    if (!dir) return Err(SnapshotError::io(IoError::last("reading " + root)));
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call because the work in the loop body may set it.
    errno = 0;
    while (dirent* e = ::readdir(dir.get())) {
      if (is_staging_name(e->d_name)) found.push_back(platform::join(root, e->d_name));
      errno = 0;
    }
    if (errno != 0) return Err(SnapshotError::io(IoError::last("reading " + root)));
  }
  for (const std::string& path : found) {
    remove_private_copy(path, kLeftoverLabel);
    notes.push_back("removed a staging copy an interrupted restore left at " + path);
  }
  return {};
}

// How many other namespaces hold snapshots on this store: a restore that finds none of its own
// under a key while others exist was most likely given the wrong key.
SnapshotResult<uint64_t> other_namespaces(Store& store, const std::string& prefix, const cipher::Cipher& cipher) {
  const std::string top = join(prefix, "snapshots/");
  auto listed = store.list(top);
  if (!listed) return Err(SnapshotError::from_store(listed.error()));
  const std::string own = cipher.snapshot_namespace();
  // A set, since one namespace usually holds several objects: under "snapshots/", the keys
  // "snapshots/ab/HEAD" and "snapshots/ab/x" both give "ab" and count once.
  std::set<std::string> others;
  for (const Entry& e : *listed) {
    if (e.key.compare(0, top.size(), top) != 0) continue;
    std::string rest = e.key.substr(top.size());
    std::string ns = rest.substr(0, rest.find('/'));
    if (!ns.empty() && ns != own) others.insert(ns);
  }
  return static_cast<uint64_t>(others.size());
}

}  // namespace

SnapshotResult<Restored> restore(Store& store, const std::string& prefix, const cipher::Cipher& cipher,
                                 const std::string& root,
                                 const std::function<IoResult<SamplePoints>()>& sample_points) {
  {
    // A root that already exists is no error here. It must be there before clear_leftovers opens
    // it.
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return Err(SnapshotError::io(IoError::from_errno("creating " + root, ec.value())));
  }
  const std::string index_path = platform::join(root, "index.sqlite");
  auto lock = index::lifecycle_lock(index_path, true);
  if (!lock) return Err(SnapshotError::index(lock.error()));
  // Checked under the lock and before any work, so a root that already has an index is refused
  // before anything is removed or fetched. install() checks the target again at the end.
  PELK_TRY(check_empty(index_path));

  Restored restored;
  // Runs only under the exclusive lock, since a staging folder found without it could belong to a
  // restore still running.
  PELK_TRY(clear_leftovers(root, restored.notes));

  PELK_ASSIGN(HeadState head, read_head(store, prefix, cipher));
  std::vector<Candidate> candidates;
  std::vector<uint64_t> retained;
  std::optional<Generation> head_last;
  if (const auto* present = std::get_if<Present>(&head)) {
    candidates = candidates_from_head(present->generations);
    for (const Generation& g : present->generations) retained.push_back(g.generation);
    // Kept apart from the candidates because it is needed even if this generation is rejected.
    // back() requires a readable HEAD to hold at least one generation.
    head_last = present->generations.back();
  } else {
    if (const auto* bad = std::get_if<Unreadable>(&head))
      restored.notes.push_back("the snapshot HEAD is unusable (" + bad->reason +
                               "); trying generations by listed name, which HEAD would have vouched for");
    else
      restored.notes.push_back(
          "the backend has no snapshot HEAD; trying generations by listed name, which HEAD would have vouched for");
    // On this path head_last and retained stay empty, so no passed-over mark is written later and
    // the last-seen record takes the installed generation.
    const std::string dir = folder(prefix, cipher);
    auto listed = store.list(dir);
    if (!listed) return Err(SnapshotError::from_store(listed.error()));
    candidates = candidates_from_listing(*listed, dir);
  }
  // The count of foreign namespaces goes into the error, so the caller can tell an empty store
  // from a key that matches none of its snapshots.
  if (candidates.empty()) {
    PELK_ASSIGN(uint64_t others, other_namespaces(store, prefix, cipher));
    return Err(SnapshotError::no_snapshots(others));
  }

  if (auto seen = read_last_seen(index_path)) {
    // The front candidate is taken as the newest. With 12 on record and 10 in front the note is
    // added; with 10 or less on record it is not. The restore goes on either way.
    if (seen->generation > candidates.front().generation)
      restored.notes.push_back("POSSIBLE ROLLBACK: this Mac last saw snapshot generation " +
                               std::to_string(seen->generation) + " but the backend's newest is " +
                               std::to_string(candidates.front().generation) +
                               "; newer history was deleted or an old HEAD replayed, and the restored map may be "
                               "older than the drive");
  } else {
    restored.notes.push_back(
        "this root holds no record of the last snapshot generation it saw, so a rollback of the backend cannot be "
        "detected: the bucket's newest generation is trusted as the latest");
  }

  // Made only once there is something to check, so the returns above have no folder to clean up.
  // Each return from here to the install removes it first.
  auto staging = make_staging_folder(root);
  if (!staging) return Err(SnapshotError::io(staging.error()));
  CandidateCheck check{store, prefix, cipher, *staging, retained, sample_points};
  std::optional<Passed> passed;
  // Points into candidates, which must not change until the result is filled in below.
  const Candidate* chosen = nullptr;
  std::vector<std::pair<std::string, std::string>> rejected;
  // With candidates 9, 8 and 7, a rejected 9 and a sound 8 leave one entry in rejected, chosen at
  // 8, and 7 untried.
  for (const Candidate& c : candidates) {
    auto verdict = check_candidate(check, c);
    // An error here means the check could not be carried out, which says nothing about the
    // candidate, so no older one is tried in its place.
    if (!verdict) {
      remove_private_copy(*staging, kStagingLabel);
      return std::move(verdict).failure();
    }
    if (auto* ok = std::get_if<Passed>(&*verdict)) {
      passed = std::move(*ok);
      chosen = &c;
      break;
    }
    const std::string key = body_key(prefix, cipher, c.generation, c.id);
    const std::string& reason = std::get<Rejected>(*verdict).reason;
    log_line("pelkos: index snapshot " + key + " rejected: " + reason + "; trying the generation before it");
    rejected.emplace_back(key, reason);
  }
  if (!passed) {
    remove_private_copy(*staging, kStagingLabel);
    return Err(SnapshotError::none_usable(std::move(rejected)));
  }

  // The result is looked at only after the staging copy is gone, so a failed install leaves no
  // copy behind either. After a successful one the data live on, because the index is a second
  // hard link to the same file.
  auto installed = install(staged_index(*staging), index_path, root);
  remove_private_copy(*staging, kStagingLabel);
  PELK_TRY(installed);

  // The lock is turned from exclusive to shared, not dropped, and is released only after the index
  // has opened. An error from here on leaves the installed index in place.
  if (auto shared = lock->make_shared(); !shared)
    return Err(SnapshotError::corrupt("could not settle the restore lock on " + index::lifecycle_lock_path(index_path) +
                                      ": " + shared.error().text));
  auto index = index::Index::open(index_path);
  if (!index)
    return Err(SnapshotError::corrupt("installed at " + index_path + ", but it does not open: " +
                                      index.error().display()));
  lock->release();
  // Gives the restored index a new random epoch. Halving comes first because SQLite's abs() fails
  // on -2^63, which random() can return; the shifted value lies between -2^62 and 2^62 - 1, so the
  // epoch is between 1 and 2^62 + 1 and never 0.
  if (auto r = index->conn().run("UPDATE ns_epoch SET epoch = abs(random() >> 1) + 1"); !r)
    return Err(SnapshotError::index(index::IndexError(r.error())));
  // Generations newer than the installed one were passed over: the next take must supersede them
  // rather than refuse forever to publish over a HEAD this index does not descend from.
  if (head_last && !rejected.empty()) {
    // Records HEAD's last generation, not the installed one: if HEAD ends at 9 and 8 was
    // installed, the row holds 9. The table keeps a single row, so an existing mark is
    // overwritten.
    if (auto r = index->conn().run("INSERT INTO snapshot_passed_over (only, generation, digest) VALUES (0, ?1, ?2) "
                                   "ON CONFLICT (only) DO UPDATE SET generation = excluded.generation, "
                                   "digest = excluded.digest",
                                   static_cast<int64_t>(head_last->generation), sql::Blob{head_last->digest});
        !r)
      return Err(SnapshotError::index(index::IndexError(r.error())));
  }

  // HEAD's last generation was seen even when an older one was installed. Recording 8 instead of 9
  // would let a later rollback of the store to 8 go unnoticed.
  if (head_last)
    write_last_seen(index_path, head_last->digest, head_last->generation);
  else
    write_last_seen(index_path, passed->installed.digest, passed->installed.generation);

  restored.at = chosen->at;
  restored.generation = chosen->generation;
  restored.files = passed->files;
  restored.holes = std::move(passed->holes);
  return restored;
}

}  // namespace pelk::snapshot
