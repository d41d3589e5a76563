/*
 * Decides what happens when another Mac's version meets a file with unfinished local work. The
 * checks run from cheapest to most drastic: defer, keep this Mac's version on a deletion, rebase,
 * take over an unsaved create, and last a conflict copy. Deferring leaves the publication row as
 * it was, whereas each resolved path ends in settled, which clears the key's lost and pending rows
 * and records the version.
 */
#include "daemon/core/publication/adopt/resolve.h"

#include <sqlite3.h>

#include <string>

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/remote_changes.h"
#include "daemon/core/index/uploads/uploads.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/content.h"
#include "daemon/core/publication/adopt/copy_beside.h"
#include "daemon/core/publication/adopt/defer.h"
#include "daemon/core/publication/adopt/install.h"
#include "daemon/core/publication/adopt/record.h"
#include "daemon/core/publication/adopt/streams_digest.h"
#include "platform/log.h"

namespace pelk::adopt {

using index::IndexResult;

index::IndexError manifest_not_fetched() {
  return index::IndexError(sql::SqlError{SQLITE_ERROR, "a manifest this page needs was not fetched"});
}

IndexResult<bool> in_flight_create(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto empty, conn.query_int("SELECT EXISTS (SELECT 1 FROM created_empty WHERE id = ?1)", id));
  return empty.value_or(0) != 0;
}

namespace {

// Runs after the file's content has been brought up to date, because record stores the row's
// generation as it is at this moment.
IndexResult<ApplyOutcome> settled(sql::Conn& conn, const Change& change, const manifest::CommittedRow* manifest) {
  PELK_TRY(conn.run("DELETE FROM publication_lost WHERE public_id = ?1", change.public_id));
  PELK_TRY(conn.run("DELETE FROM publication_pending WHERE public_id = ?1", change.public_id));
  PELK_TRY(record(conn, change, manifest));
  return ApplyOutcome::Resolved;
}

}  // namespace

IndexResult<ApplyOutcome> resolve(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                  const manifest::CommittedRow* manifest, int64_t id, const Pub* held) {
  // While a landing writes the map, the file's blocks are partly the landing's: a copy or a kept
  // version would carry its size without its content.
  PELK_ASSIGN(bool writing, index::installing(conn, id));
  if (writing) {
    PELK_TRY(defer(conn, scope.quiet, change, manifest, kPending));
    return ApplyOutcome::Deferred;
  }
  PELK_ASSIGN(auto path_found, index::path_of_id(conn, id));
  const std::string path = path_found.value_or("");

  // Handled before the manifest check, since a tombstone comes without one.
  if (change.tombstone) {
    PELK_TRY(owe(conn, id));
    log_line("pelkos-core: " + path +
             " was deleted on another Mac while this Mac changed it; this Mac's version stays and is published again");
    return settled(conn, change, nullptr);
  }
  if (!manifest) return Err(manifest_not_fetched());

  // The parent named in the manifest may have been merged into another folder here, so its aliases
  // are followed before the live folder is looked up. Without a folder the change waits, and
  // nothing of the file has been touched yet.
  PELK_ASSIGN(Canonical parent, canonical(conn, manifest->parent_public_id));
  PELK_ASSIGN(auto folder, live_folder(conn, parent.key));
  if (!folder) {
    PELK_TRY(defer(conn, scope.quiet, change, manifest, kParent));
    return ApplyOutcome::Deferred;
  }

  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT generation, dir FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool found, s.step());
  if (!found) return Err(index::IndexError::Stale{id, "the file is gone"});
  const int64_t generation = s.int64(0);
  const bool dir = s.int64(1) != 0;
  // Drops the statement, which was stepped to a row but not to its end, so that no open read
  // remains during the writes below.
  s = sql::Stmt();

  PELK_ASSIGN(bool same, same_map(conn, id, *manifest));
  // True when the generation has not moved since the last adoption, so the local change was not to
  // the bytes. With adopted_generation 4, a row at generation 4 is rebased; at 5 it is not, unless
  // it is a folder or its map already equals the manifest's. With held none, only those two cases
  // rebase.
  const bool kept_base = held && held->adopted_generation && *held->adopted_generation == generation;
  bool rebase = dir || same || kept_base;
  if (rebase) {
    if (!dir && !same && kept_base) {
      // Must come before content, which replaces the bytes this version is meant to keep.
      PELK_ASSIGN(int64_t kept, retain::keep_as_version(conn, id, "remote:" + device_of(change)));
      log_line("pelkos-core: " + path +
               ": rebasing onto another Mac's version replaces bytes that differ from it (local generation " +
               std::to_string(generation) + ", base " + std::to_string(*held->adopted_generation) +
               "); this Mac's are kept as a version (row " + std::to_string(kept) + ")");
    }
    PELK_TRY(content(conn, scope, id, *manifest));
    // Streams are judged apart from the bytes: they are replaced only when their digest still
    // equals the one recorded at the last adoption. Streams changed here stay, and so do they when
    // no base digest is held.
    if (held && held->base_streams) {
      PELK_ASSIGN(auto local, local_streams(conn, id));
      manifest::Hash now = streams_digest(local);
      if (sql::Bytes(now.begin(), now.end()) == *held->base_streams) PELK_TRY(streams(conn, id, manifest->streams));
    }
    // The other Mac's version has this file under its own name or folder, so the rebased row has
    // to be published again.
    PELK_TRY(owe(conn, id));
    log_line("pelkos-core: " + path +
             " changed on another Mac while this Mac renamed or moved it; rebased: their content, this Mac's name");
    return settled(conn, change, manifest);
  }

  PELK_ASSIGN(bool creating, in_flight_create(conn, id));
  // Generation 0 together with a created_empty row means no save has landed, so there are no bytes
  // to copy and the other version can take the row directly.
  if (generation == 0 && creating) {
    PELK_ASSIGN(auto reason, install(conn, scope, change, *manifest, InstallMode::Existing, id));
    if (reason) {
      PELK_TRY(defer(conn, scope.quiet, change, manifest, *reason));
      return ApplyOutcome::Deferred;
    }
    log_line("pelkos-core: " + path +
             " changed on another Mac while this Mac was still creating it; the other Mac's version keeps the file, "
             "and this Mac's bytes are kept beside it when its save lands");
    return settled(conn, change, manifest);
  }

  // The copy is made before install, which puts the other Mac's version into this same row; in the
  // reverse order the copy would hold their bytes and this Mac's would be lost.
  PELK_ASSIGN(int64_t copy, copy_beside(conn, id, scope.identity.device));
  PELK_TRY(owe(conn, copy));
  PELK_ASSIGN(auto reason, install(conn, scope, change, *manifest, InstallMode::Existing, id));
  if (reason) {
    // The folder and the landing were checked above, so no reason is left; should one appear, the
    // batch fails rather than keep a copy of a change it did not apply.
    return Err(index::IndexError::Stale{id, "another Mac's version could not take the file it conflicts with"});
  }
  PELK_ASSIGN(auto copy_path, index::path_of_id(conn, copy));
  log_line("pelkos-core: " + path +
           " changed on two Macs; the other Mac's version keeps the file and this Mac's is kept beside it as " +
           copy_path.value_or(""));
  return settled(conn, change, manifest);
}

}  // namespace pelk::adopt
