/*
 * Decides what one remote change does to the local index. The change is first compared with this
 * Mac's own op in flight and with the held publication, which settles replays and known versions
 * early. What remains depends on whether the key has a live file and whether that file has local
 * work: it is installed, removed, resolved or deferred. Nearly every path ends in record or defer,
 * so the change is either noted as held or kept for a retry. The checks run in a fixed order, as
 * later ones rely on earlier ones having returned.
 */
#include "daemon/core/publication/adopt/apply_one.h"

#include <string>

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/outbox/packs_text.h"
#include "daemon/core/index/outbox/promoted.h"
#include "daemon/core/index/uploads/uploads.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/defer.h"
#include "daemon/core/publication/adopt/install.h"
#include "daemon/core/publication/adopt/keep_lost.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "daemon/core/publication/adopt/record.h"
#include "daemon/core/publication/adopt/remove.h"
#include "daemon/core/publication/adopt/resolve.h"
#include "daemon/core/publication/adopt/twins.h"
#include "platform/crypto.h"
#include "platform/log.h"

namespace pelk::adopt {

using index::IndexResult;

namespace {

std::string n(uint64_t v) { return std::to_string(v); }

// This Mac's op in flight for the key, when the change is that op accepted with its reply lost.
IndexResult<bool> settles_own_op(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                 const manifest::CommittedRow* manifest) {
  PELK_ASSIGN(sql::Stmt s,
              conn.prepare("SELECT expected, kind, manifest, packs FROM publication_pending WHERE public_id = ?1"));
  s.bind(1, change.public_id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return false;
  const int64_t expected = s.int64(0);
  const std::string kind = s.text(1);
  bool ours = false;
  if (change.tombstone) {
    // A tombstone is matched by version alone: an op that expected version 4 is this one if the
    // change is version 5.
    ours = kind == "tombstone" && change.version == static_cast<uint64_t>(expected) + 1;
  } else if (kind == "live" && change.manifest_key) {
    const sql::Bytes sealed = s.blob(2);
    // A live op is matched by its manifest key, rebuilt from this device and the SHA-256 of the
    // sealed bytes, so another Mac's version cannot match even at the same number.
    ours = *change.manifest_key ==
           scope.identity.prefix + "c/" + scope.identity.device + "/m/" + platform::to_hex(platform::sha256(sealed));
  }
  if (!ours) return false;
  const std::string packs = s.text(3);
  // Ends the read before the statements below write to the same table; the packs text was copied
  // out first because it is gone with the statement.
  s = sql::Stmt();
  PELK_TRY(outbox::mark_promoted(conn, outbox::packs_of(packs).packs));
  PELK_TRY(conn.run("DELETE FROM publication_pending WHERE public_id = ?1", change.public_id));
  PELK_TRY(record(conn, change, manifest));
  PELK_TRY(conn.run("UPDATE publication SET adopted_generation = NULL, base_streams = NULL WHERE public_id = ?1",
                    change.public_id));
  log_line("pelkos-core: this Mac's publication of " + change.public_id + " v" + n(change.version) +
           " was accepted and its reply lost; settled from the feed");
  return true;
}

IndexResult<ApplyOutcome> deferred(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                   const manifest::CommittedRow* manifest, std::string_view reason) {
  PELK_TRY(defer(conn, scope.quiet, change, manifest, reason));
  return ApplyOutcome::Deferred;
}

IndexResult<ApplyOutcome> recorded(sql::Conn& conn, const Change& change, const manifest::CommittedRow* manifest) {
  PELK_TRY(record(conn, change, manifest));
  return ApplyOutcome::Recorded;
}

IndexResult<ApplyOutcome> installed(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                    const manifest::CommittedRow* manifest, InstallMode mode, int64_t id) {
  // An error and not a deferral, because without the manifest there is nothing to install or to
  // keep for later.
  if (!manifest) return Err(manifest_not_fetched());
  PELK_ASSIGN(auto reason, install(conn, scope, change, *manifest, mode, id));
  // A reason means install could not place the file now. The version is then not recorded, so the
  // change stays open for a retry.
  if (reason) return deferred(conn, scope, change, manifest, *reason);
  return recorded(conn, change, manifest);
}

std::string_view kind_of(const Change& change) { return change.tombstone ? "tombstone" : "live"; }

}  // namespace

IndexResult<ApplyOutcome> apply_one(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                    const manifest::CommittedRow* manifest) {
  if (change.public_id == kRootKey) {
    if (!scope.quiet) {
      log_line("pelkos-core: another Mac's version " + n(change.version) + " (feed seq " + n(change.seq) +
               ") names the drive's root as its file; the root is never adopted, and it is SKIPPED");
    }
    return ApplyOutcome::Skipped;
  }
  // Must come before the version checks and the pending check, or this Mac's own accepted op would
  // look like a foreign change in conflict with it. It counts as skipped because the files already
  // hold this content.
  PELK_ASSIGN(bool own, settles_own_op(conn, scope, change, manifest));
  if (own) return ApplyOutcome::Skipped;

  PELK_ASSIGN(auto held, publication(conn, change.public_id));
  const auto version = static_cast<int64_t>(change.version);
  // With version 5 held, a change at 4 is skipped, one at 5 only fills in seq numbers that are
  // still null, and one at 6 goes on.
  if (held && !scope.walking) {
    if (held->version > version) return ApplyOutcome::Skipped;
    if (held->version == version) {
      PELK_TRY(
          conn.run("UPDATE publication SET seq = COALESCE(seq, ?2), first_seq = COALESCE(first_seq, ?3) "
                   "WHERE public_id = ?1",
                   change.public_id, static_cast<int64_t>(change.seq), first_seq_of(change)));
      return ApplyOutcome::Skipped;
    }
  }
  if (held && scope.walking) {
    // In a walk the same key and kind mean the same content, whatever the version numbers say, so
    // the row takes the head's version even if it is lower.
    if (held->manifest_key == change.manifest_key && held->kind == kind_of(change)) {
      std::optional<int64_t> first;
      if (change.first_seq) first = static_cast<int64_t>(*change.first_seq);
      PELK_TRY(
          conn.run("UPDATE publication SET version = ?2, seq = ?3, first_seq = COALESCE(?4, first_seq), "
                   "conflict = NULL WHERE public_id = ?1",
                   change.public_id, version, static_cast<int64_t>(change.seq), first));
      // The head is what this Mac already held, so the conflict is void: its lost entry goes, and
      // a live file is owed for publishing again.
      if (held->conflict) {
        PELK_TRY(conn.run("DELETE FROM publication_lost WHERE public_id = ?1", change.public_id));
        PELK_ASSIGN(auto live, live_id(conn, change.public_id));
        if (live) PELK_TRY(owe(conn, *live));
      }
      return ApplyOutcome::Skipped;
    }
    if (scope.restored) {
      // The restored authority is behind: with 7 held and a head at 5, the change goes to
      // keep_lost and not to install, which would put older content over the file.
      if (version < held->version) {
        PELK_TRY(keep_lost(conn, change));
        return ApplyOutcome::Recorded;
      }
      const bool held_mine = held->manifest_key && key_device(*held->manifest_key) == scope.identity.device;
      PELK_ASSIGN(auto live, live_id(conn, change.public_id));
      // A tombstone with a newer version is left out and takes the ordinary path below; at an
      // equal version it is resolved, because two histories then share one number.
      if (held_mine && live && (version == held->version || !change.tombstone)) {
        return resolve(conn, scope, change, manifest, *live, nullptr);
      }
    }
  }

  PELK_ASSIGN(auto alias, conn.query_int("SELECT EXISTS (SELECT 1 FROM folder_alias WHERE loser_public_id = ?1)",
                                         change.public_id));
  // For a folder key that lost to another, only the publication is recorded and no file row is
  // touched.
  if (alias.value_or(0) != 0) return recorded(conn, change, manifest);

  PELK_ASSIGN(auto live, live_id(conn, change.public_id));
  if (live) {
    const int64_t x = *live;
    PELK_ASSIGN(bool writing, index::installing(conn, x));
    // Checked before local work, since a file still being written can be neither replaced nor
    // removed.
    if (writing) return deferred(conn, scope, change, manifest, kPending);
    PELK_ASSIGN(bool local_work, pending(conn, x));
    if (!local_work) {
      if (!change.tombstone) return installed(conn, scope, change, manifest, InstallMode::Existing, x);
      // A row that is only an upload listing has its own way out and does not go through remove.
      PELK_ASSIGN(bool listing, index::uploads::is_listing(conn, x));
      if (listing)
        PELK_TRY(index::uploads::drop_listing(conn, x));
      else
        PELK_TRY(remove(conn, change, x));
      return recorded(conn, change, manifest);
    }
    const Pub* held_pub = held ? &*held : nullptr;
    if (held && held->conflict) {
      // With a conflict noted at version 6, a change at 6 or later is resolved, while one at 5
      // waits. A walk resolves in either case, because it brings the current head and not a step
      // on the way to it.
      if (*held->conflict <= version || scope.walking) return resolve(conn, scope, change, manifest, x, held_pub);
      return deferred(conn, scope, change, manifest, kPending);
    }
    if (scope.walking) return resolve(conn, scope, change, manifest, x, held_pub);
    return deferred(conn, scope, change, manifest, kPending);
  }

  // From here on the key has no live file, so there is no local content to protect, only leftover
  // bookkeeping.
  if (held && held->conflict) {
    PELK_TRY(conn.run("DELETE FROM publication_lost WHERE public_id = ?1", change.public_id));
  } else {
    PELK_ASSIGN(auto in_flight, conn.query_int("SELECT EXISTS (SELECT 1 FROM publication_pending WHERE public_id = ?1)",
                                               change.public_id));
    if (in_flight.value_or(0) != 0) {
      if (!scope.walking) return deferred(conn, scope, change, manifest, kPending);
      // In a walk the head decides, so the op in flight is dropped; in the feed the change waits
      // for the op to settle.
      PELK_TRY(conn.run("DELETE FROM publication_pending WHERE public_id = ?1", change.public_id));
    }
  }
  // With no live file there is nothing to remove, but the version must be recorded so that an
  // older change is skipped later.
  if (change.tombstone) return recorded(conn, change, manifest);
  PELK_ASSIGN(auto retained, conn.query_int("SELECT f.id FROM files f JOIN retained r ON r.id = f.id "
                                            "WHERE f.public_id = ?1 AND f.displaced IS NOT NULL "
                                            "ORDER BY r.epoch DESC LIMIT 1",
                                            change.public_id));
  // Bringing back the most recently retained row keeps its file id; only a key without one gets a
  // new row, for which the id 0 stands for none.
  if (retained) return installed(conn, scope, change, manifest, InstallMode::Revive, *retained);
  return installed(conn, scope, change, manifest, InstallMode::New, 0);
}

// Has to agree with the early skips in apply_one. A false answer where apply_one goes on to
// install would end in its not-fetched error. True may be more than is needed, as for an aliased
// folder, and then costs only a fetch.
IndexResult<bool> needs(sql::Conn& conn, const Change& change, bool walking) {
  if (change.public_id == kRootKey) return false;
  PELK_ASSIGN(auto held, publication(conn, change.public_id));
  if (!held) return true;
  if (walking) return !(held->manifest_key == change.manifest_key && held->kind == kind_of(change));
  return held->version < static_cast<int64_t>(change.version);
}

}  // namespace pelk::adopt
