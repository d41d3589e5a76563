/*
 * Finds live siblings that share a folded name key and settles them, sweep by sweep, until none
 * are left. separate_twins reads the groups from the files table and hands each to settle, which
 * loads the rows with their publication data, sorts them and leaves the name to the first. A
 * folder that loses to a folder is merged into it; other losers are renamed. Merging calls settle
 * again where a child's name is taken in the winning folder, so nested folders are handled by
 * recursion. An error stops the work midway, leaving the undoing to the caller's transaction.
 */
#include "daemon/core/publication/adopt/twins.h"

#include <algorithm>
#include <tuple>

#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/retain.h"
#include "platform/log.h"

namespace pelk::adopt {
namespace {

using index::IndexError;
using index::IndexResult;
using index::quoted;

struct Publication {
  int64_t version = 0;
  std::optional<std::string> manifest_key;
  std::optional<int64_t> seq;
  std::optional<int64_t> first_seq;
};

IndexResult<std::optional<Publication>> publication_of(sql::Conn& conn, const std::optional<std::string>& key) {
  if (!key) return std::optional<Publication>();
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT version, manifest_key, seq, first_seq FROM publication WHERE public_id = ?1"));
  s.bind(1, *key);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<Publication>();
  return std::optional<Publication>(Publication{s.int64(0), s.opt_text(1), s.opt_int64(2), s.opt_int64(3)});
}

struct Member {
  int64_t id = 0;
  std::string name;
  bool dir = false;
  std::optional<std::string> public_id;
  std::optional<int64_t> order;
  std::string label;
};

// A missing row is no error: it gives a nameless member without an order, labelled "same name".
IndexResult<Member> member(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT name, dir, public_id FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  Member m;
  m.id = id;
  m.label = "same name";
  if (!row) return m;
  m.name = s.text(0);
  m.dir = s.int64(1) != 0;
  m.public_id = s.opt_text(2);
  PELK_ASSIGN(auto pub, publication_of(conn, m.public_id));
  if (pub && pub->version > 0) {
    // With first_seq 40 and seq 41 the order is 40, so publishing a later version does not cost a
    // file its place.
    m.order = pub->first_seq ? pub->first_seq : pub->seq;
    if (pub->manifest_key) {
      if (auto device = key_device(*pub->manifest_key)) m.label = "Mac " + device->substr(0, 8);
    }
  }
  return m;
}

// false sorts before true, so a row with an order precedes one without. Then the lower order wins,
// then the name by unsigned bytes ("A.txt" before "a.txt"). The id separates equal names, so the
// result does not depend on the order in which rows were read.
bool before(const Member& a, const Member& b) {
  auto key = [](const Member& m) {
    return std::make_tuple(!m.order.has_value(), m.order.value_or(0), std::string_view(m.name), m.id, m.dir);
  };
  return key(a) < key(b);
}

IndexResult<void> merge_folder(sql::Conn& conn, const Member& winner, const Member& loser) {
  std::vector<std::pair<int64_t, std::string>> children;
  {
    // Read to the end first, because the loop below changes the parent column this query selects
    // on. The id test skips a folder that is its own parent, which would otherwise be moved as its
    // own child.
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id, name FROM files WHERE parent = ?1 AND id <> ?1 AND displaced IS NULL"));
    s.bind(1, loser.id);
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      children.emplace_back(s.int64(0), s.text(1));
    }
  }
  for (const auto& [child_id, child_name] : children) {
    PELK_ASSIGN(auto existing, index::child(conn, winner.id, child_name));
    if (!existing || existing->id == child_id) {
      PELK_TRY(conn.run("UPDATE files SET parent = ?2 WHERE id = ?1", child_id, winner.id));
    } else {
      // Either child may win; one that wins from the losing folder is moved in by settle's last
      // step.
      PELK_TRY(settle(conn, winner.id, {existing->id, child_id}));
    }
  }
  // Must follow the loop: children still inside could be retained along with the folder.
  PELK_TRY(retain::retain_remote(conn, loser.id, false, "merged"));
  PELK_TRY(conn.run("INSERT OR REPLACE INTO folder_alias (loser_public_id, canonical_public_id, mine) VALUES (?1, ?2, ?3)",
                    loser.public_id.value_or(""), winner.public_id.value_or(""), int64_t{0}));
  log_line("pelkos-core: folders " + quoted(loser.name) + " and " + quoted(winner.name) + " are one name on a Mac, so " +
           quoted(loser.name) + " (file " + std::to_string(loser.id) + ") merged into it; nothing was removed");
  return {};
}

}  // namespace

// For "d/drive/0123456789abcdef/m/p3" the parts are "p3", "m", "0123456789abcdef" and "d/drive",
// so the third is the device. A bare "p3" gives one part and no device.
std::optional<std::string> key_device(std::string_view key) {
  // Split from the right into at most four parts: <rest>/<device>/m/<file>.
  std::vector<std::string_view> parts;
  std::string_view rest = key;
  while (parts.size() < 3) {
    size_t slash = rest.rfind('/');
    if (slash == std::string_view::npos) break;
    parts.push_back(rest.substr(slash + 1));
    rest = rest.substr(0, slash);
  }
  parts.push_back(rest);
  if (parts.size() < 3 || parts[1] != "m") return std::nullopt;
  return std::string(parts[2]);
}

IndexResult<std::optional<int64_t>> order_of(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(Member m, member(conn, id));
  return m.order;
}

IndexResult<uint64_t> settle(sql::Conn& conn, int64_t folder, const std::vector<int64_t>& ids) {
  std::vector<Member> members;
  for (int64_t id : ids) {
    PELK_ASSIGN(Member m, member(conn, id));
    members.push_back(std::move(m));
  }
  // Fewer than two rows are no twins: nothing to settle.
  if (members.size() < 2) return uint64_t{0};
  std::stable_sort(members.begin(), members.end(), before);
  const Member& winner = members.front();
  for (size_t i = 1; i < members.size(); ++i) {
    const Member& loser = members[i];
    if (winner.dir && loser.dir) {
      PELK_TRY(merge_folder(conn, winner, loser));
      continue;
    }
    // Asked anew for each loser, after the previous one was renamed, so two losers with the same
    // label get different names.
    auto copy = conflict::copy_name(loser.name, loser.label, conn, folder);
    if (!copy) return Err(IndexError::BadPath{loser.name, "every conflict-copy name for it is taken"});
    PELK_TRY(conn.run("UPDATE files SET parent = ?2, name = ?3 WHERE id = ?1", loser.id, folder, *copy));
    log_line("pelkos-core: " + quoted(loser.name) + " and " + quoted(winner.name) + " are one name on a Mac, so " +
             quoted(loser.name) + " (file " + std::to_string(loser.id) + ") is now " + quoted(*copy) +
             "; nothing was removed");
  }
  // Done last, once the losers have given up the name in this folder. A winner already there is
  // not written.
  PELK_TRY(conn.run("UPDATE files SET parent = ?2 WHERE id = ?1 AND parent <> ?2", winner.id, folder));
  // Counts this group's losers, merged folders included; twins settled among the children of
  // merged folders are not added.
  return static_cast<uint64_t>(ids.size() - 1);
}

IndexResult<uint64_t> separate_twins(sql::Conn& conn) {
  uint64_t total = 0;
  // Settling one group can change others, so the groups are read afresh until a sweep finds none.
  for (int sweep = 1;; ++sweep) {
    std::vector<std::pair<int64_t, std::string>> groups;
    {
      PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT parent, name_key FROM files WHERE displaced IS NULL AND id <> 0 "
                                            "GROUP BY parent, name_key HAVING COUNT(*) > 1"));
      while (true) {
        PELK_ASSIGN(bool row, s.step());
        if (!row) break;
        groups.emplace_back(s.int64(0), s.text(1));
      }
    }
    if (groups.empty()) return total;
    for (const auto& [parent, key] : groups) {
      std::vector<int64_t> ids;
      {
        // The group is read again because settling an earlier one may have moved, renamed or
        // retained its rows; with fewer than two left it is skipped.
        PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id FROM files WHERE parent = ?1 AND name_key = ?2 "
                                              "AND displaced IS NULL AND id <> 0"));
        s.bind(1, parent).bind(2, key);
        while (true) {
          PELK_ASSIGN(bool row, s.step());
          if (!row) break;
          ids.push_back(s.int64(0));
        }
      }
      if (ids.size() >= 2) {
        PELK_ASSIGN(uint64_t n, settle(conn, parent, ids));
        total += n;
      }
    }
    // Reached after this sweep's groups were settled, so those changes are still in the
    // transaction when the error is returned.
    if (sweep == 64) return Err(IndexError::BadPath{"/", "name twins kept reappearing; the tree may hold a cycle"});
  }
}

}  // namespace pelk::adopt
