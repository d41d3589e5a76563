// Owed manifests and manifest rows.
#include "daemon/core/index/ship/owed.h"

#include <limits>

#include "daemon/core/index/index.h"

namespace pelk::index {
namespace {

// An owed id is published only when it is not the root, not being installed and not another Mac's
// upload listing (a promise this Mac never publishes).
constexpr const char* kPublishable =
    "m.id <> 0 AND NOT EXISTS (SELECT 1 FROM installing i WHERE i.file_id = m.id) "
    "AND NOT EXISTS (SELECT 1 FROM remote_uploads r WHERE r.file_id = m.id)";

}  // namespace

// Builds the row from three reads: the file, its streams, then its blocks with their locations. It
// starts no transaction of its own; manifests_published calls it inside one. An id without a files
// row is no error but gives nullopt, which manifest::digest_of also takes, so a deleted file is
// compared the same way as a live one.
IndexResult<std::optional<ManifestRow>> OutboxOps::manifest_row(int64_t id) {
  ManifestRow row;
  row.id = id;
  {
    PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT parent, name, dir, size, pinned, mtime, displaced, generation "
                                          "FROM files WHERE id = ?1"));
    s.bind(1, id);
    PELK_ASSIGN(bool found, s.step());
    if (!found) return std::optional<ManifestRow>{};
    row.parent = s.int64(0);
    row.name = s.text(1);
    row.dir = s.int64(2) != 0;
    row.size = s.int64(3);
    row.pinned = s.int64(4) != 0;
    row.mtime = s.int64(5);
    row.displaced = s.opt_int64(6);
    row.generation = s.int64(7);
  }
  {
    // Sorting by name makes the row independent of insertion order: 'b' stored before 'a' still
    // reads as a, b, and two rows with the same streams compare equal.
    PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT name, data FROM streams WHERE file_id = ?1 ORDER BY name"));
    s.bind(1, id);
    while (true) {
      PELK_ASSIGN(bool more, s.step());
      if (!more) break;
      row.streams.emplace_back(s.text(0), s.blob(1));
    }
  }
  {
    // While an install is in progress the map is in flux: the manifest carries no blocks.
    PELK_ASSIGN(sql::Stmt s, conn_.cached(
                                 "SELECT b.idx, b.byte_offset, b.hash, o.len, l.okey, l.offset, l.sealed_len "
                                 "FROM blocks b JOIN objects o ON o.hash = b.hash "
                                 "LEFT JOIN locations l ON l.hash = b.hash "
                                 "WHERE b.file_id = ?1 AND NOT EXISTS (SELECT 1 FROM installing WHERE file_id = ?1) "
                                 "ORDER BY b.idx"));
    s.bind(1, id);
    while (true) {
      PELK_ASSIGN(bool more, s.step());
      if (!more) break;
      ManifestBlock b;
      b.idx = static_cast<uint32_t>(s.int64(0));
      b.byte_offset = static_cast<uint64_t>(s.int64(1));
      PELK_ASSIGN(b.hash, hash_col(s, 2));
      b.len = static_cast<uint32_t>(s.int64(3));
      // The LEFT JOIN yields nulls for a hash without a location. Such a block stays in the map
      // with its location unset, whereas a block without an objects row is dropped by the inner
      // join.
      if (!s.is_null(4)) {
        b.location = manifest::BlockLocation{s.text(4), static_cast<uint64_t>(s.int64(5)),
                                             static_cast<uint32_t>(s.int64(6))};
      }
      row.blocks.push_back(std::move(b));
    }
  }
  return std::optional<ManifestRow>{std::move(row)};
}

// The range leaves out `above` and takes in `up_to`, so the last id of one batch can be passed as
// the lower bound of the next without repeating it. Ids come back in ascending order.
IndexResult<std::vector<int64_t>> OutboxOps::owed_ids(int64_t above, int64_t up_to, uint32_t limit) {
  std::vector<int64_t> out;
  if (limit == 0) return out;
  PELK_ASSIGN(sql::Stmt s, conn_.cached(std::string("SELECT m.id FROM manifest_dirty m WHERE m.id > ?1 AND m.id <= ?2 AND ") +
                                        kPublishable + " ORDER BY m.id LIMIT ?3"));
  s.bind(1, above).bind(2, up_to).bind(3, static_cast<int64_t>(limit));
  while (true) {
    PELK_ASSIGN(bool more, s.step());
    if (!more) break;
    out.push_back(s.int64(0));
  }
  return out;
}

// Keeps no cursor: while the tables stay the same, repeated calls return the same lowest ids.
IndexResult<std::vector<int64_t>> OutboxOps::manifests_owed(uint32_t limit) {
  return owed_ids(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), limit);
}

// Goes on from the id the last full batch ended on. With 2, 4, 6 and 8 owed and a limit of 3, the
// first call gives 2, 4, 6 and leaves the cursor at 6; the second reads 8 above it, wraps for 2
// and 4, and leaves the cursor at 4.
IndexResult<std::vector<int64_t>> OutboxOps::manifests_owed_rotating(uint32_t limit) {
  if (limit == 0) return std::vector<int64_t>{};
  PELK_ASSIGN(std::vector<int64_t> ids, owed_ids(owed_cursor_, std::numeric_limits<int64_t>::max(), limit));
  // The wrapped read stops at the cursor and the first one began above it, so no id comes twice in
  // a batch.
  if (ids.size() < limit && owed_cursor_ > 0) {
    PELK_ASSIGN(std::vector<int64_t> wrapped,
                owed_ids(0, owed_cursor_, limit - static_cast<uint32_t>(ids.size())));
    ids.insert(ids.end(), wrapped.begin(), wrapped.end());
  }
  // A batch that did not fill up has seen everything owed: the next one starts from the bottom.
  owed_cursor_ = ids.size() < limit || ids.empty() ? 0 : ids.back();
  return ids;
}

// Counts more than manifests_owed returns: the root and files being installed are included, so
// this can be above zero while that list is empty.
IndexResult<uint64_t> OutboxOps::manifests_owed_count() {
  PELK_ASSIGN(auto n, conn_.query_int("SELECT COUNT(*) FROM manifest_dirty m "
                                      "WHERE NOT EXISTS (SELECT 1 FROM remote_uploads r WHERE r.file_id = m.id)"));
  return static_cast<uint64_t>(n.value_or(0));
}

// The inner join with files leaves out owed ids whose file row is gone. A pending operation takes
// a file out of the count only when it is parked or refused; one still in flight counts.
IndexResult<uint64_t> OutboxOps::saves_unpublished() {
  PELK_ASSIGN(auto n, conn_.query_int(
                          "SELECT COUNT(*) FROM manifest_dirty m JOIN files f ON f.id = m.id "
                          "WHERE m.id <> 0 AND f.dir = 0 AND f.displaced IS NULL "
                          "AND NOT EXISTS (SELECT 1 FROM remote_uploads r WHERE r.file_id = m.id) "
                          "AND NOT EXISTS (SELECT 1 FROM publication p WHERE p.public_id = f.public_id "
                          "AND p.conflict IS NOT NULL) "
                          "AND NOT EXISTS (SELECT 1 FROM publication_pending q WHERE q.public_id = f.public_id "
                          "AND (q.parked <> 0 OR q.refused IS NOT NULL))"));
  return static_cast<uint64_t>(n.value_or(0));
}

// Each pair holds an id and the digest that was published for it. An id is cleared only if the
// row, read again here, still gives that digest: a file published at size 5 and since grown to 6
// stays owed.
IndexResult<uint64_t> OutboxOps::manifests_published(const std::vector<std::pair<int64_t, Hash>>& published) {
  // The comparison runs inside the transaction, so a change that raced the publication stays owed.
  return transaction([&](sql::Conn& c) -> IndexResult<uint64_t> {
    uint64_t cleared = 0;
    for (const auto& [id, digest] : published) {
      PELK_ASSIGN(std::optional<ManifestRow> row, manifest_row(id));
      if (manifest::digest_of(row) != digest) continue;
      PELK_TRY(c.run("DELETE FROM manifest_dirty WHERE id = ?1", id));
      // Adds 0 when the id was no longer in manifest_dirty, so the result counts rows removed and
      // not digests that matched.
      cleared += static_cast<uint64_t>(c.changes());
    }
    return cleared;
  });
}

}  // namespace pelk::index
