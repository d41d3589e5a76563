// Index operations that bring rows into the namespace: creates, folders, clones and copies, and
// modification times.
#include <deque>
#include <map>

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/entries/guards.h"
#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/save_link.h"

namespace pelk::index {
namespace {

// Gives file `to` the same block map and streams as `from`. Block rows carry hashes, so the copy
// refers to the same content and no block bytes are read or written here. Existing rows of `to`
// are not removed, so a caller must pass a new row or clear it first. The two inserts belong
// together, which is why callers run this inside their transaction.
IndexResult<void> copy_map_and_streams(sql::Conn& conn, int64_t from, int64_t to) {
  PELK_ASSIGN(sql::Stmt blocks, conn.cached("INSERT INTO blocks (file_id, idx, byte_offset, hash) "
                                            "SELECT ?2, idx, byte_offset, hash FROM blocks WHERE file_id = ?1"));
  blocks.bind(1, from).bind(2, to);
  PELK_TRY(blocks.run());
  PELK_ASSIGN(sql::Stmt streams, conn.cached("INSERT INTO streams (file_id, name, data) "
                                             "SELECT ?2, name, data FROM streams WHERE file_id = ?1"));
  streams.bind(1, from).bind(2, to);
  PELK_TRY(streams.run());
  return {};
}

// A row of files held in memory, so that the whole source tree is read before the first copied row
// is inserted and the copies cannot turn up in the walk.
struct Node {
  int64_t id = 0;
  int64_t parent = 0;
  std::string name;
  bool dir = false;
  int64_t size = 0;
  int64_t mtime = 0;
};

// The source and its live descendants, folders before their children (by depth, then id). Rows
// listed as another Mac's upload in progress are promises with no blocks: they are left out, and so
// is everything below them.
IndexResult<std::vector<Node>> subtree(sql::Conn& conn, int64_t source) {
  std::vector<Node> out;
  {
    // The source is taken as it stands, with no check for displaced rows or uploads; the caller
    // has made those checks. A missing source gives an empty list.
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id, parent, name, dir, size, mtime FROM files WHERE id = ?1"));
    s.bind(1, source);
    PELK_ASSIGN(bool row, s.step());
    if (!row) return out;
    out.push_back(Node{s.int64(0), s.int64(1), s.text(2), s.int64(3) != 0, s.int64(4), s.int64(5)});
  }
  std::vector<int64_t> level{source};
  // A row that is its own parent must not be listed as its own child, or the walk would never end.
  // Rows filtered out here never enter a level, which is what leaves out everything below them.
  PELK_ASSIGN(sql::Stmt kids, conn.cached("SELECT id, parent, name, dir, size, mtime FROM files "
                                          "WHERE parent = ?1 AND id != parent AND displaced IS NULL "
                                          "AND NOT EXISTS (SELECT 1 FROM remote_uploads WHERE file_id = files.id) "
                                          "ORDER BY id"));
  while (!level.empty()) {
    std::vector<Node> found;
    for (int64_t folder : level) {
      kids.bind(1, folder);
      while (true) {
        PELK_ASSIGN(bool row, kids.step());
        if (!row) break;
        found.push_back(Node{kids.int64(0), kids.int64(1), kids.text(2), kids.int64(3) != 0, kids.int64(4),
                             kids.int64(5)});
      }
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
      // must come before the next folder is bound.
      kids.reset();
    }
    // The query orders ids within one folder only. If folder 5 holds 9 and folder 6 holds 7, the
    // level is found as 9, 7 and becomes 7, 9 here.
    std::sort(found.begin(), found.end(), [](const Node& a, const Node& b) { return a.id < b.id; });
    level.clear();
    for (Node& n : found) {
      if (n.dir) level.push_back(n.id);
      out.push_back(std::move(n));
    }
  }
  return out;
}

}  // namespace

// Adds an empty file under a live folder and answers its id. The checks and the inserts share one
// transaction, so no other writer can take the name between the check and the insert. A name
// already held by a live row is refused, never replaced.
IndexResult<int64_t> NamespaceOps::create_file(int64_t folder, std::string_view name) {
  return transaction([&](sql::Conn& c) -> IndexResult<int64_t> {
    PELK_TRY(live_folder(c, folder));
    PELK_ASSIGN(std::optional<Child> taken, child(c, folder, name));
    if (taken) return Err(IndexError::BadPath{std::string(name), "a live row already holds this name"});
    PELK_ASSIGN(int64_t id, next_file_id(c));
    // One reading of the clock serves both rows, so the file's mtime and its created_empty time
    // are equal.
    int64_t now = now_millis();
    PELK_TRY(c.run("INSERT INTO files (id, parent, name, dir, size, mtime) VALUES (?1, ?2, ?3, 0, 0, ?4)", id, folder,
                   name, now));
    PELK_TRY(c.run("INSERT INTO created_empty (id, at) VALUES (?1, ?2)", id, now));
    PELK_TRY(retain::link_save(c, folder, name, id));
    return id;
  });
}

// Asking again for a folder that exists answers the existing id and adds nothing, so a repeated
// call is harmless. A live file under that name is an error instead.
IndexResult<int64_t> NamespaceOps::mkdir_in(int64_t folder, std::string_view name) {
  return transaction([&](sql::Conn& c) -> IndexResult<int64_t> {
    PELK_TRY(live_folder(c, folder));
    PELK_ASSIGN(std::optional<Child> taken, child(c, folder, name));
    if (taken) {
      if (taken->dir) return taken->id;
      return Err(IndexError::NotADirectory{std::string(name)});
    }
    PELK_ASSIGN(int64_t id, next_file_id(c));
    PELK_TRY(c.run("INSERT INTO files (id, parent, name, dir, size, mtime) VALUES (?1, ?2, ?3, 1, 0, ?4)", id, folder,
                   name, now_millis()));
    return id;
  });
}

// Copies a live file or folder tree to a new name under `folder` and answers the new top row's id
// and path. The source and destination are checked first, then the tree is listed, then each node
// gets a new row, block map and streams. An empty answer means the source is absent, displaced or
// the root; the other refusals are errors.
IndexResult<std::optional<std::pair<int64_t, std::string>>> NamespaceOps::clone_node(int64_t source, int64_t folder,
                                                                                      std::string_view name) {
  using Answer = std::optional<std::pair<int64_t, std::string>>;
  if (!is_one_component(name)) return Err(IndexError::BadPath{std::string(name), "not one path component"});
  return retain::full(conn_, "a clone", [&](sql::Conn& c) -> IndexResult<Answer> {
    // The query gives 1 for a live row, 0 for a displaced one and nothing for a missing row or id
    // 0, and value_or folds the last two cases together.
    PELK_ASSIGN(auto live, c.query_int("SELECT displaced IS NULL FROM files WHERE id = ?1 AND id != 0", source));
    if (live.value_or(0) == 0) return Answer();
    PELK_ASSIGN(bool listed, uploading_elsewhere(c, source));
    if (listed) return Err(IndexError::Stale{source, "another Mac is still uploading it"});
    PELK_TRY(live_folder(c, folder));
    PELK_ASSIGN(std::optional<Child> taken, child(c, folder, name));
    if (taken) {
      return Err(IndexError::BadPath{std::string(name), "a live row already holds this name; a clone never replaces"});
    }
    int64_t at = folder;
    // Walks from the destination up to the root, id 0, looking for the source on the way. Cloning
    // 5 into 9, where 9 lies in 5, goes from 9 to 5 and is refused; the destination being the
    // source itself is caught at the first step.
    for (int steps = 0;; ++steps) {
      if (at == source) return Err(IndexError::BadPath{std::string(name), "a folder cannot be cloned into its own subtree"});
      if (at == 0) break;
      // Bounds the walk, so that a loop in the parent links ends in an error instead of holding
      // the transaction forever.
      if (steps == 4096) {
        return Err(IndexError::BadPath{"id " + std::to_string(folder), "parent chain does not reach the root"});
      }
      PELK_ASSIGN(auto up, c.query_int("SELECT parent FROM files WHERE id = ?1", at));
      if (!up) return Err(IndexError(sql::SqlError{SQLITE_CORRUPT, "row " + std::to_string(at) + " is missing"}));
      at = *up;
    }

    PELK_ASSIGN(std::vector<Node> nodes, subtree(c, source));
    // Maps each source id to the id of its copy. The lookup of a parent below depends on subtree
    // listing folders before their children; in another order at() would throw.
    std::map<int64_t, int64_t> copied;
    int64_t top = 0;
    for (const Node& n : nodes) {
      // Checked for each node and not just the top one, since any file in the tree may have a map
      // that is only partly written.
      PELK_ASSIGN(bool busy, installing(c, n.id));
      if (busy) return Err(IndexError::Stale{n.id, "a landing is still writing its map"});
      PELK_ASSIGN(int64_t id, next_file_id(c));
      bool is_top = n.id == source;
      // Only the top row takes the new parent and name. Cloning 5, which holds 8, into folder 2
      // may give 5 the id 20 under parent 2; 8 then becomes, say, 21 under copied.at(5), which is
      // 20, and keeps its name.
      int64_t parent = is_top ? folder : copied.at(n.parent);
      PELK_ASSIGN(sql::Stmt ins, c.cached("INSERT INTO files (id, parent, name, dir, size, mtime) "
                                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
      ins.bind(1, id).bind(2, parent).bind(3, is_top ? std::string(name) : n.name).bind(4, n.dir).bind(5, n.size);
      ins.bind(6, n.mtime);
      PELK_TRY(ins.run());
      PELK_TRY(copy_map_and_streams(c, n.id, id));
      if (!n.dir) PELK_TRY(bump_generation(c, id));
      copied[n.id] = id;
      if (is_top) top = id;
    }
    PELK_ASSIGN(auto path, path_of_id(c, top));
    return Answer(std::pair<int64_t, std::string>{top, path.value_or("")});
  });
}

// Fills an existing empty file with the source's content, size and mtime, while the target keeps
// its id, name and place. Every check runs in the same transaction as the copy, so what was
// checked still holds when the rows are written. The answer is the target's new generation.
IndexResult<int64_t> NamespaceOps::clone_onto(int64_t source, int64_t target, int64_t expected_generation) {
  // With both ids the same, the DELETE of the target's streams below would remove the very rows to
  // be copied.
  if (source == target) return Err(IndexError::Stale{source, "a file cannot be copied onto itself"});
  return retain::full(conn_, "a copy", [&](sql::Conn& c) -> IndexResult<int64_t> {
    struct Version {
      int64_t size = 0, mtime = 0, generation = 0;
    };
    // Folders and displaced rows answer nothing, just as a missing id does, so callers need a
    // single test for "not a live file".
    auto live_file = [&](int64_t id) -> IndexResult<std::optional<Version>> {
      PELK_ASSIGN(sql::Stmt s, c.prepare("SELECT size, mtime, generation FROM files "
                                         "WHERE id = ?1 AND dir = 0 AND displaced IS NULL"));
      s.bind(1, id);
      PELK_ASSIGN(bool row, s.step());
      if (!row) return std::optional<Version>();
      return std::optional<Version>(Version{s.int64(0), s.int64(1), s.int64(2)});
    };
    PELK_ASSIGN(std::optional<Version> from, live_file(source));
    if (!from) return Err(IndexError::Stale{source, "it is not a live file"});
    PELK_ASSIGN(bool listed, uploading_elsewhere(c, source));
    if (listed) return Err(IndexError::Stale{source, "another Mac is still uploading it"});
    // Both ends matter: the source's map could be copied half written, and a landing on the target
    // would be writing the same map as this copy.
    for (int64_t id : {source, target}) {
      PELK_ASSIGN(bool busy, installing(c, id));
      if (busy) return Err(IndexError::Stale{id, "a landing is still writing its map"});
    }
    PELK_ASSIGN(auto has_blocks, c.query_int("SELECT EXISTS (SELECT 1 FROM blocks WHERE file_id = ?1)", target));
    PELK_ASSIGN(std::optional<Version> onto, live_file(target));
    if (!onto) return Err(IndexError::Stale{target, "it is no longer a live file"});
    // The size alone does not settle it: a target of size 0 that still has block rows is refused
    // too, as the copied map would be mixed with them.
    if (onto->size != 0 || has_blocks.value_or(0) != 0) {
      return Err(IndexError::Stale{target, "it already holds content; a copy lands only on an empty file"});
    }
    // A file that was written and then emptied again passes the emptiness check; comparing
    // generations is what tells it from the file the caller looked at.
    if (onto->generation != expected_generation) {
      return Err(IndexError::Stale{target, "its content changed after this copy was checked"});
    }
    // Streams do not count as content in the checks above, so the target may have some. They go
    // first, leaving it with exactly the source's set.
    PELK_TRY(c.run("DELETE FROM streams WHERE file_id = ?1", target));
    PELK_TRY(copy_map_and_streams(c, source, target));
    PELK_TRY(c.run("UPDATE files SET size = ?2, mtime = ?3 WHERE id = ?1", target, from->size, from->mtime));
    PELK_TRY(bump_generation(c, target));
    // Read after the bump and in the same transaction, so the answer is the generation this copy
    // produced and not a later writer's.
    PELK_ASSIGN(auto generation, c.query_int("SELECT generation FROM files WHERE id = ?1", target));
    return generation.value_or(0);
  });
}

// Answers whether a row with this id exists: SQLite counts a matched row as changed even when the
// new time equals the old. Displaced rows are updated as well, and the generation is left alone.
IndexResult<bool> NamespaceOps::set_mtime(int64_t id, int64_t mtime_ms) {
  // A folder's time too: it is the one a folder shows, and a client that sets it (an archive
  // unpacked, a copy that keeps times) reads it back.
  PELK_TRY(conn_.run("UPDATE files SET mtime = ?2 WHERE id = ?1", id, mtime_ms));
  return conn_.changes() > 0;
}

}  // namespace pelk::index
