// Packs and compaction bookkeeping.
#include "daemon/core/index/ship/packs.h"

#include <limits>

#include "daemon/core/index/index.h"
#include "daemon/core/index/retain/retain.h"
#include "platform/log.h"

namespace pelk::index {
namespace {

// A location of hash `h` is needed while its object is dirty, a block map references the hash or
// a staging row names it.
std::string needed(const char* loc, const char* obj) {
  // `loc` and `obj` are table aliases pasted in as SQL, so the enclosing query must use those
  // names and join the two on the hash. The outer parentheses hold the ORs together when the text
  // follows an AND, as in needed_in.
  return std::string("(") + obj + ".dirty_seq IS NOT NULL OR EXISTS (SELECT 1 FROM blocks b WHERE b.hash = " +
         loc + ".hash) OR EXISTS (SELECT 1 FROM pending p WHERE p.hash = " + loc + ".hash))";
}

// Keys compared as a prefix substring, never as a pattern: a key may hold "%" or "_".
constexpr const char* kUnderPrefix = "substr(%s, 1, length(?1)) = ?1";

// The text reads the prefix from ?1, so a query using it must bind the prefix there. For "d/c/me/"
// the first 7 characters are compared, which keeps out "d/c/mex/y".
std::string under_prefix(const char* column) {
  std::string s = kUnderPrefix;
  s.replace(s.find("%s"), 2, column);
  return s;
}

}  // namespace

// Sums the sealed bytes of each pack, in total and still needed, and keeps packs at most half
// needed: 50 of 100 passes, 51 of 100 does not. Packs with a payload claim or an unpromoted
// staging row are left out. The most dead bytes come first and ties go by key, so the limit cuts
// at a predictable place.
IndexResult<std::vector<Candidate>> OutboxOps::compaction_candidates(const std::string& prefix, uint32_t limit) {
  static const std::string q =
      "SELECT l.okey, SUM(l.sealed_len) AS total, SUM(CASE WHEN " + needed("l", "o") +
      " THEN l.sealed_len ELSE 0 END) AS needed "
      "FROM locations l JOIN objects o ON o.hash = l.hash "
      "WHERE " + under_prefix("l.okey") +
      " AND NOT EXISTS (SELECT 1 FROM payload_claims c WHERE c.okey = l.okey) "
      "AND NOT EXISTS (SELECT 1 FROM staged_packs s WHERE s.okey = l.okey AND s.promoted = 0) "
      "GROUP BY l.okey HAVING needed * 2 <= total ORDER BY total - needed DESC, l.okey LIMIT ?2";
  PELK_ASSIGN(sql::Stmt s, conn_.cached(q));
  s.bind(1, prefix).bind(2, static_cast<int64_t>(limit));
  std::vector<Candidate> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(Candidate{s.text(0), s.int64(1), s.int64(2)});
  }
  return out;
}

IndexResult<std::vector<NeededBlock>> OutboxOps::needed_in(const std::string& okey) {
  static const std::string q = "SELECT l.hash, l.offset, l.sealed_len FROM locations l JOIN objects o ON o.hash = l.hash "
                               "WHERE l.okey = ?1 AND " + needed("l", "o") + " ORDER BY l.offset";
  PELK_ASSIGN(sql::Stmt s, conn_.cached(q));
  s.bind(1, okey);
  std::vector<NeededBlock> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    int64_t offset = s.int64(1);
    int64_t sealed_len = s.int64(2);
    auto h = hash_col(s, 0);
    // The range check comes before the casts, which would hide a bad value: an offset of -1 would
    // turn into a huge unsigned number and a length of 4294967296 into 0. One such row fails the
    // whole call.
    if (!h || offset < 0 || sealed_len < 1 || sealed_len > int64_t{std::numeric_limits<uint32_t>::max()}) {
      return Err(IndexError(IndexError::BadLocation{okey, offset, sealed_len}));
    }
    out.push_back(NeededBlock{static_cast<uint64_t>(offset), static_cast<uint32_t>(sealed_len), *h});
  }
  return out;
}

// Writes the hold and the ask together. The UPDATE changes nothing when the pack has no hold, yet
// the ask is still stored; INSERT OR REPLACE keeps a second ask for the same key from failing on
// the first.
IndexResult<void> OutboxOps::note_compaction(const std::string& okey, const Asked& asked) {
  return retain::full(conn_, okey.c_str(), [&](sql::Conn& c) -> IndexResult<void> {
    PELK_TRY(c.run("UPDATE compaction_holds SET new = ?2 WHERE okey = ?1", okey, asked.new_pack));
    PELK_TRY(c.run("INSERT OR REPLACE INTO compaction_asks (okey, new, ranges, versions) VALUES (?1, ?2, ?3, ?4)",
                   okey, asked.new_pack, ranges_text(asked.ranges), versions_text(asked.versions)));
    return {};
  });
}

IndexResult<std::vector<HeldPack>> OutboxOps::held_packs(const std::string& prefix) {
  static const std::string q =
      "SELECT h.okey, a.new, a.ranges, a.versions FROM compaction_holds h "
      "LEFT JOIN compaction_asks a ON a.okey = h.okey WHERE " + under_prefix("h.okey") + " ORDER BY h.okey";
  PELK_ASSIGN(sql::Stmt s, conn_.cached(q));
  s.bind(1, prefix);
  std::vector<HeldPack> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    HeldPack held{s.text(0), std::nullopt};
    // A hold without an ask has nulls here from the LEFT JOIN and is returned with `asked` unset.
    if (!s.is_null(1)) {
      auto ranges = parse_ranges(s.text(2));
      auto versions = parse_versions(s.text(3));
      // A bad text fails the whole list, because leaving `asked` unset would say that the switch
      // was never asked for.
      if (!ranges || !versions) {
        return Err(IndexError(sql::SqlError{SQLITE_MISMATCH, "a recorded compaction ask does not parse"}));
      }
      held.asked = Asked{s.text(1), std::move(*ranges), std::move(*versions)};
    }
    out.push_back(std::move(held));
  }
  return out;
}

// Points locations at the new pack, which holds the ranges one after another in the order given. A
// block's new offset is its distance into its run plus the place where the run lands. Ranges
// {0,10}, {10,5}, {40,8} give the runs 0..15 landing at 0 and 40..48 landing at 15, so a block at
// 42 moves to 42 - 40 + 15 = 17.
IndexResult<uint64_t> OutboxOps::relocate(const std::string& prefix, const compact::Relocation& relocation,
                                          bool promote) {
  const std::string old_key = prefix + relocation.old_pack;
  const std::string new_key = prefix + relocation.new_pack;
  // Adjacent ranges form one run; each run lands after the lengths of every range before it.
  struct Run {
    uint64_t start, end, at;
  };
  std::vector<Run> runs;
  uint64_t at = 0;
  for (const auto& [offset, length] : relocation.ranges) {
    // Joining matters for a block that crosses the seam: one at 8 with length 4 lies in neither
    // {0,10} nor {10,5}, but does lie in the run 0..15.
    if (!runs.empty() && runs.back().end == offset) {
      runs.back().end += length;
    } else {
      runs.push_back(Run{offset, offset + length, at});
    }
    at += length;
  }
  return transaction([&](sql::Conn& c) -> IndexResult<uint64_t> {
    uint64_t moved = 0;
    for (const Run& r : runs) {
      // A location moves only if it lies wholly inside the run; one that sticks out keeps its old
      // key and offset. Moved rows carry the new key, so a later run does not shift them again.
      PELK_TRY(c.run("UPDATE locations SET okey = ?2, offset = offset - ?3 + ?5 "
                     "WHERE okey = ?1 AND offset >= ?3 AND offset + sealed_len <= ?4",
                     old_key, new_key, static_cast<int64_t>(r.start), static_cast<int64_t>(r.end),
                     static_cast<int64_t>(r.at)));
      moved += static_cast<uint64_t>(c.changes());
    }
    // The new pack is marked even when no location moved, and a row is added if it was never
    // staged.
    if (promote) {
      PELK_TRY(c.run("INSERT INTO staged_packs (okey, promoted) VALUES (?1, 1) "
                     "ON CONFLICT (okey) DO UPDATE SET promoted = 1",
                     new_key));
    }
    return moved;
  });
}

// Empties a pack of its locations, except for needed blocks that are not resident. The order
// inside is fixed: the update and the count find their blocks through the locations, so the delete
// has to come last.
IndexResult<void> OutboxOps::leave_pack(const std::string& okey) {
  static const std::string kStillNeeded = "SELECT l.hash FROM locations l JOIN objects o ON o.hash = l.hash "
                                          "WHERE l.okey = ?1 AND " + needed("l", "o");
  int64_t reowed = 0;
  int64_t stranded = 0;
  auto done = transaction([&](sql::Conn& c) -> IndexResult<void> {
    // A save reused these blocks while the pack was being rewritten, so they are not in the
    // copied ranges: the ones here ship again.
    PELK_TRY(c.run(std::string("UPDATE objects SET dirty_seq = COALESCE(dirty_seq, ") + kNextDirty +
                       ") WHERE resident = 1 AND hash IN (" + kStillNeeded + ")",
                   okey));
    // Read before the next statement runs. It also counts blocks that were dirty already, whose
    // older dirty_seq COALESCE has kept.
    reowed = c.changes();
    PELK_ASSIGN(auto away, c.query_int("SELECT COUNT(*) FROM objects WHERE resident <> 1 AND hash IN (" +
                                           kStillNeeded + ")",
                                       okey));
    stranded = away.value_or(0);
    // The only copy of a needed block that is not here stays where it is.
    PELK_TRY(c.run("DELETE FROM locations WHERE okey = ?1 AND hash NOT IN (SELECT hash FROM objects "
                   "WHERE resident <> 1 AND hash IN (" + kStillNeeded + "))",
                   okey));
    return {};
  });
  // Returns on a failed transaction before logging, so the lines below report only changes that
  // were kept.
  PELK_TRY(std::move(done));
  if (reowed != 0) {
    log_line("pelkos-core: " + std::to_string(reowed) + " block(s) a save reused while " + okey +
             " was being compacted were not moved; this Mac holds them and ships them again");
  }
  if (stranded > 0) {
    log_line("pelkos-core: " + std::to_string(stranded) + " block(s) this Mac needs were left in " + okey +
             " by its compaction and are not on this Mac; they are lost once the collector takes it");
  }
  return {};
}

// Removes the hold, the ask and the claim as one change; a key that has none of them is no error.
// Without its claim, the pack can come up in compaction_candidates again if it still has
// locations.
IndexResult<void> OutboxOps::release_pack(const std::string& okey) {
  return transaction([&](sql::Conn& c) -> IndexResult<void> {
    PELK_TRY(c.run("DELETE FROM compaction_holds WHERE okey = ?1", okey));
    PELK_TRY(c.run("DELETE FROM compaction_asks WHERE okey = ?1", okey));
    PELK_TRY(c.run("DELETE FROM payload_claims WHERE okey = ?1", okey));
    return {};
  });
}

// Matches on the end of the key: for the name "p1" the last 3 characters must be "/p1", so
// "d/c/me/p1" matches and "d/c/me/xp1" does not.
IndexResult<void> repay_packs(sql::Conn& conn, const std::vector<std::string>& names) {
  // The key is the name under the drive's prefix: it ends in "/" and the name, or, on a drive with
  // no prefix, it is the name. Never a pattern, since a name may hold "%" or "_".
  const std::string kOfName = "(okey = ?1 OR substr(okey, -length(?1) - 1) = '/' || ?1)";
  for (const std::string& name : names) {
    PELK_ASSIGN(auto away, conn.query_int("SELECT COUNT(*) FROM objects WHERE resident <> 1 AND hash IN "
                                          "(SELECT hash FROM locations WHERE " + kOfName + ")",
                                          name));
    if (away.value_or(0) > 0) {
      log_line("pelkos-core: pack " + name + " is not on the drive and " + std::to_string(*away) +
               " block(s) in it are not on this Mac either; their location is kept, and a publication "
               "referencing them cannot succeed from here");
    }
    // Must run before the delete, since it finds the blocks through the locations that the delete
    // takes away. Blocks already dirty keep their place in the order.
    PELK_TRY(conn.run(std::string("UPDATE objects SET dirty_seq = ") + kNextDirty +
                          " WHERE dirty_seq IS NULL AND resident = 1 AND hash IN "
                          "(SELECT hash FROM locations WHERE " + kOfName + ")",
                      name));
    PELK_TRY(conn.run("DELETE FROM locations WHERE " + kOfName +
                          " AND hash IN (SELECT hash FROM objects WHERE resident = 1)",
                      name));
  }
  // Runs after the last name, when the deletes may have taken a staged pack's last location. It
  // looks at all staged packs, not just the named ones; a pack that keeps the location of an
  // absent block also keeps its row.
  PELK_TRY(conn.run("DELETE FROM staged_packs WHERE promoted = 0 "
                    "AND NOT EXISTS (SELECT 1 FROM locations l WHERE l.okey = staged_packs.okey)"));
  return {};
}

}  // namespace pelk::index
