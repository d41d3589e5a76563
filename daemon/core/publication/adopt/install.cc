/*
 * Puts another Mac's live version into the local tree, settling first which folder it goes in and
 * then under which name. install follows the parent key through folder aliases and answers a
 * deferral reason when the folder is not live, the row is being written or the move would make a
 * cycle. In a name clash either side may be renamed, while two folders go to the merge instead.
 * put writes the row before content and streams, which need its id.
 */
#include "daemon/core/publication/adopt/install.h"

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/remote_changes.h"
#include "daemon/core/index/uploads/uploads.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/content.h"
#include "daemon/core/publication/adopt/copy_beside.h"
#include "daemon/core/publication/adopt/defer.h"
#include "daemon/core/publication/adopt/folder_cycle.h"
#include "daemon/core/publication/adopt/folder_merge.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "daemon/core/publication/adopt/record.h"
#include "daemon/core/publication/adopt/twins.h"
#include "platform/log.h"

namespace pelk::adopt {

using index::IndexResult;

namespace {

// The change's place in the feed's order of first publications.
IndexResult<int64_t> incoming_order(sql::Conn& conn, const Change& change) {
  // The order has to outlast later versions: a change at seq 30 first published at 9 counts as 9,
  // or a mere edit would cost a file its name. The change's own figure comes first, then the one
  // held for the key, then its seq.
  if (auto first = first_seq_of(change)) return *first;
  PELK_ASSIGN(auto held, publication(conn, change.public_id));
  if (held && held->first_seq) return *held->first_seq;
  return static_cast<int64_t>(change.seq);
}

}  // namespace

IndexResult<int64_t> put(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                         const manifest::CommittedRow& row, InstallMode mode, int64_t id, int64_t folder,
                         const std::string& name) {
  switch (mode) {
    case InstallMode::New: {
      PELK_ASSIGN(id, index::next_file_id(conn));
      PELK_TRY(
          conn.run("INSERT INTO files (id, parent, name, dir, size, mtime, public_id) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                   id, folder, name, row.dir, static_cast<int64_t>(row.size), static_cast<int64_t>(row.mtime),
                   change.public_id));
      break;
    }
    case InstallMode::Existing:
      // A placeholder of this very file becomes the file.
      PELK_TRY(conn.run("DELETE FROM remote_uploads WHERE file_id = ?1", id));
      // The comparison leaves a row already in place untouched, so a version that changes only
      // content moves nothing here.
      PELK_TRY(conn.run("UPDATE files SET parent = ?2, name = ?3 WHERE id = ?1 AND (parent <> ?2 OR name <> ?3)", id,
                        folder, name));
      break;
    case InstallMode::Revive:
      PELK_TRY(retain::unretain_remote(conn, id, folder, name));
      break;
  }
  PELK_TRY(content(conn, scope, id, row));
  PELK_TRY(streams(conn, id, row.streams));
  return id;
}

IndexResult<std::optional<std::string_view>> install(sql::Conn& conn, const ApplyScope& scope, const Change& change,
                                                     const manifest::CommittedRow& row, InstallMode mode, int64_t id) {
  using Reason = std::optional<std::string_view>;
  PELK_ASSIGN(Canonical parent, canonical(conn, row.parent_public_id));
  PELK_ASSIGN(auto folder, live_folder(conn, parent.key));
  if (!folder) return Reason(kParent);
  if (mode != InstallMode::New) {
    PELK_ASSIGN(bool writing, index::installing(conn, id));
    if (writing) return Reason(kPending);
    if (row.dir) {
      PELK_ASSIGN(auto cycle, check_cycle(conn, scope, change, id, *folder));
      if (cycle) return cycle;
    }
  }
  PELK_ASSIGN(int64_t order, incoming_order(conn, change));

  std::string name = row.name;
  // Goes round again only after a listing was dropped; each other path breaks or returns.
  while (true) {
    PELK_ASSIGN(auto occupant, index::child(conn, *folder, row.name));
    // The row itself can be the occupant, as when Report.txt becomes REPORT.txt. For New the id
    // names no row, so it is not compared.
    if (!occupant || (mode != InstallMode::New && occupant->id == id)) break;
    PELK_ASSIGN(bool listing, index::uploads::is_listing(conn, occupant->id));
    if (listing) {
      PELK_TRY(index::uploads::drop_listing(conn, occupant->id));
      continue;
    }
    if (row.dir && occupant->dir) {
      PELK_TRY(merge_named(conn, scope, change, row, mode, id, *folder, occupant->id, order, parent.mine));
      return Reason();
    }
    PELK_ASSIGN(auto theirs, order_of(conn, occupant->id));
    // An occupant at 9 stays against an incoming 9 or 20; one at 20, or one with no order at all,
    // gives way to an incoming 9.
    if (theirs && *theirs <= order) {
      PELK_ASSIGN(name, copy_name(conn, *folder, row.name, device_of(change)));
      log_line("pelkos-core: " + row.name + " was made on two Macs; another Mac's later one is shown here as " + name);
    } else {
      // Names match by folded key, so the occupant's spelling may differ from row.name and its
      // copy name is built from its own.
      PELK_ASSIGN(auto current, conn.query_text("SELECT name FROM files WHERE id = ?1", occupant->id));
      PELK_ASSIGN(std::string device, owner_device(conn, scope.identity, occupant->id));
      PELK_ASSIGN(std::string moved, copy_name(conn, *folder, current.value_or(row.name), device));
      // Comes before put, so that the name is free when the incoming row takes it.
      PELK_TRY(conn.run("UPDATE files SET name = ?2 WHERE id = ?1", occupant->id, moved));
      // Another Mac's file is renamed here without being owed; only a row of this Mac's is
      // published again under its new name.
      PELK_ASSIGN(bool mine, row_mine(conn, scope.identity, occupant->id));
      if (mine) PELK_TRY(owe(conn, occupant->id));
      log_line("pelkos-core: " + row.name +
               " was made on two Macs; the one published first keeps the name and this one is now " + moved);
    }
    break;
  }
  PELK_ASSIGN(int64_t written, put(conn, scope, change, row, mode, id, *folder, name));
  // This Mac republishes the children of a folder of its own that lost a merge.
  if (parent.mine) PELK_TRY(owe(conn, written));
  return Reason();
}

}  // namespace pelk::adopt
