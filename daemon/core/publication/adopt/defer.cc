/*
 * Records a change that cannot be applied yet as a single remote_ahead row per public_id, then
 * logs the reason as a sentence unless told to be quiet.
 */
#include "daemon/core/publication/adopt/defer.h"

#include <string>

#include "daemon/core/publication/adopt/lookups.h"
#include "platform/log.h"

namespace pelk::adopt {

std::string_view reason_sentence(std::string_view reason) {
  if (reason == kParent) return "its folder is not known here yet";
  if (reason == kCycle) return "an earlier move put its new folder inside it";
  return "this Mac has unpublished work on it";
}

index::IndexResult<void> defer(sql::Conn& conn, bool quiet, const Change& change,
                               const manifest::CommittedRow* manifest, std::string_view reason) {
  // An equal version does overwrite, so a retry that stops for a new reason updates the row. With
  // version 5 stored as pending, 5 as parent replaces it, while 4 fails the WHERE and leaves every
  // column alone.
  PELK_ASSIGN(sql::Stmt s,
              conn.cached("INSERT INTO remote_ahead (public_id, version, kind, manifest_key, seq, first_seq, device, "
                          "reason, parent) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
                          "ON CONFLICT(public_id) DO UPDATE SET version = excluded.version, kind = excluded.kind, "
                          "manifest_key = excluded.manifest_key, "
                          "seq = excluded.seq, first_seq = excluded.first_seq, device = excluded.device, "
                          "reason = excluded.reason, parent = excluded.parent "
                          "WHERE excluded.version >= remote_ahead.version"));
  s.bind(1, change.public_id);
  s.bind(2, static_cast<int64_t>(change.version));
  s.bind(3, change.tombstone ? "tombstone" : "live");
  s.bind(4, change.manifest_key);
  s.bind(5, static_cast<int64_t>(change.seq));
  // A missing first_seq is stored as NULL, not 0, so that reading the row back can tell it from a
  // real position.
  if (change.first_seq)
    s.bind(6, static_cast<int64_t>(*change.first_seq));
  else
    s.bind(6, sql::Null{});
  // device_of falls back to the device in the manifest key when the change's own field is empty.
  s.bind(7, device_of(change));
  s.bind(8, reason);
  // Without a manifest the folder key becomes NULL on an update too, which clears a key stored
  // earlier.
  if (manifest)
    s.bind(9, manifest->parent_public_id);
  else
    s.bind(9, sql::Null{});
  PELK_TRY(s.run());
  if (!quiet) {
    log_line("pelkos-core: another Mac's version " + std::to_string(change.version) + " of " + change.public_id +
             " is DEFERRED: " + std::string(reason_sentence(reason)) + ". It is kept and applied once that clears.");
  }
  return {};
}

}  // namespace pelk::adopt
