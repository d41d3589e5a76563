/*
 * Read-only lookups that tell which row a key stands for, which folder a merged key now means, and
 * which Mac a row belongs to. Ownership is worked out from the publication held for the row's key,
 * using the device named in its manifest key, so these answers change once a publication is
 * recorded.
 */
#include "daemon/core/publication/adopt/lookups.h"

#include "daemon/core/index/uploads/uploads.h"
#include "daemon/core/publication/adopt/twins.h"

namespace pelk::adopt {

using index::IndexResult;

// The device named by the change wins over the one in its manifest key; a change with neither
// gives an empty string, which callers must expect.
std::string device_of(const Change& change) {
  if (!change.device.empty()) return change.device;
  if (change.manifest_key) {
    if (auto device = key_device(*change.manifest_key)) return *device;
  }
  return {};
}

IndexResult<std::optional<std::string>> key_of(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto key, conn.query_text("SELECT public_id FROM files WHERE id = ?1", id));
  return key;
}

IndexResult<std::optional<int64_t>> live_id(sql::Conn& conn, std::string_view key) {
  PELK_ASSIGN(auto id, conn.query_int("SELECT id FROM files WHERE public_id = ?1 AND displaced IS NULL", key));
  return id;
}

IndexResult<std::optional<int64_t>> live_folder(sql::Conn& conn, std::string_view key) {
  PELK_ASSIGN(auto id,
              conn.query_int("SELECT id FROM files WHERE public_id = ?1 AND displaced IS NULL AND dir = 1", key));
  return id;
}

IndexResult<std::optional<Pub>> publication(sql::Conn& conn, std::string_view key) {
  // The column order here is fixed by the indexes read below; a column added in the middle would
  // shift them all.
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT version, kind, manifest_key, conflict, seq, first_seq, "
                                       "adopted_generation, base_streams FROM publication WHERE public_id = ?1"));
  s.bind(1, key);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<Pub>();
  Pub p;
  p.version = s.int64(0);
  p.kind = s.text(1);
  p.manifest_key = s.opt_text(2);
  p.conflict = s.opt_int64(3);
  p.seq = s.opt_int64(4);
  p.first_seq = s.opt_int64(5);
  p.adopted_generation = s.opt_int64(6);
  if (!s.is_null(7)) p.base_streams = s.blob(7);
  return std::optional<Pub>(std::move(p));
}

// Follows a chain of merges to the folder that survived. With A merged into B as mine and B into C
// as not mine, A gives C with mine still true, since one merge of this Mac's own is enough. A key
// without an alias comes back as it is.
IndexResult<Canonical> canonical(sql::Conn& conn, std::string_view key) {
  Canonical at{std::string(key), false};
  PELK_ASSIGN(sql::Stmt s,
              conn.cached("SELECT canonical_public_id, mine FROM folder_alias WHERE loser_public_id = ?1"));
  // The bound ends the walk even if aliases were to form a loop.
  for (int hop = 0; hop < 64; ++hop) {
    s.reset();
    s.bind(1, at.key);
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    std::string next = s.text(0);
    at.mine = at.mine || s.int64(1) != 0;
    at.key = std::move(next);
  }
  return at;
}

// The order of the checks matters: a listing is ruled out first, because without a publication it
// would otherwise pass for a file this Mac has yet to publish. No key, no publication or version 0
// all mean never published, hence mine.
IndexResult<bool> row_mine(sql::Conn& conn, const Identity& identity, int64_t id) {
  PELK_ASSIGN(bool listing, index::uploads::is_listing(conn, id));
  if (listing) return false;
  PELK_ASSIGN(auto key, key_of(conn, id));
  if (!key) return true;
  PELK_ASSIGN(auto held, publication(conn, *key));
  if (!held || held->version == 0) return true;
  if (!held->manifest_key) return false;
  auto device = key_device(*held->manifest_key);
  return device && *device == identity.device;
}

// Asks row_mine first, since a file never published has no manifest key to read a device from.
// Empty means the owner is unknown.
IndexResult<std::string> owner_device(sql::Conn& conn, const Identity& identity, int64_t id) {
  PELK_ASSIGN(bool mine, row_mine(conn, identity, id));
  if (mine) return identity.device;
  PELK_ASSIGN(auto key, key_of(conn, id));
  if (!key) return std::string();
  PELK_ASSIGN(auto held, publication(conn, *key));
  if (!held || !held->manifest_key) return std::string();
  return key_device(*held->manifest_key).value_or("");
}

}  // namespace pelk::adopt
