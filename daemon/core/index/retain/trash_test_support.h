// A drive for the tests of the trash, versions, restores and purges: a real index file with a
// folder /Docs, a wall clock the test holds, and the steps that make retained items the way the
// daemon's deletes and saves record them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/test_support.h"

namespace pelk::retain::test {

using index::test::exec;
using index::test::int_of;
using index::test::text_of;

inline std::string str(int64_t v) { return std::to_string(v); }

// Its members are public so that tables of cases can arrange a drive through it.
class TrashDrive : public ::testing::Test {
 public:
  index::test::HeldWallClock clock;
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t docs = ix.mkdir_in(0, "Docs").value();

  // A live file of `size` bytes, with mtime the clock's time.
  int64_t file(int64_t folder, const std::string& name, int64_t size = 0) {
    int64_t id = ix.create_file(folder, name).value();
    exec(c, "UPDATE files SET size = " + str(size) + ", mtime = " + str(clock.now()) + " WHERE id = " + str(id));
    return id;
  }
  int64_t folder(int64_t parent, const std::string& name) { return ix.mkdir_in(parent, name).value(); }

  static std::string hash(int seed) {
    char hex[65];
    std::snprintf(hex, sizeof hex, "%064x", seed);
    return std::string("unhex('") + hex + "')";
  }
  // Gives the file block `seed` of `len` bytes at the next index; the block is still to upload.
  void block(int64_t id, int seed, int64_t len) {
    exec(c, "INSERT OR IGNORE INTO objects (hash, len, dirty_seq) VALUES (" + hash(seed) + ", " + str(len) + ", " +
                str(seed) + ")");
    exec(c, "INSERT INTO blocks (file_id, idx, byte_offset, hash) SELECT " + str(id) +
                ", COUNT(*), 0, " + hash(seed) + " FROM blocks WHERE file_id = " + str(id));
  }

  // Deletes the item into retention, as the daemon's delete records it.
  void remove(int64_t id, bool is_folder = false) {
    ASSERT_TRUE(c.begin().ok());
    auto path = index::path_of_id(c, id);
    ASSERT_TRUE(path.ok() && path->has_value());
    Actor actor;
    actor.label = "Studio Mac";
    auto r = retain::retain(c, id, **path, is_folder, RetainReason::Deleted, actor, std::nullopt, std::nullopt,
                            clock.now());
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_TRUE(c.commit().ok());
  }
  // A save replacing the file's content: the old generation is retained, replaced by a new row that
  // takes its name and continues its identity. Answers the new row's id.
  int64_t replace(int64_t old, int64_t size = 0) {
    EXPECT_TRUE(c.begin().ok());
    int64_t fresh = index::next_file_id(c).value();
    auto path = index::path_of_id(c, old);
    EXPECT_TRUE(path.ok() && path->has_value());
    Actor actor;
    actor.label = "Studio Mac";
    auto r = retain::retain(c, old, path->value_or(""), false, RetainReason::Replaced, actor, fresh, std::nullopt,
                            clock.now());
    EXPECT_TRUE(r.ok()) << r.error().display();
    exec(c, "INSERT INTO files (id, parent, name, dir, size, mtime, public_id) SELECT " + str(fresh) +
                ", parent, name, 0, " + str(size) + ", " + str(clock.now()) + ", public_id FROM files WHERE id = " +
                str(old));
    EXPECT_TRUE(c.commit().ok());
    return fresh;
  }

  // Everything a restore or a purge may change, as one text, to show that a call changed nothing.
  std::string state() {
    return text_of(c, "SELECT group_concat(row, ';') FROM ("
                      "SELECT 'f' || id || ',' || parent || ',' || name || ',' || dir || ',' || "
                      "COALESCE(displaced, '-') || ',' || public_id AS row FROM files "
                      "UNION ALL SELECT 'r' || id || ',' || COALESCE(top, '-') || ',' || path || ',' || "
                      "COALESCE(replaced_by, '-') || ',' || reason || ',' || expires FROM retained "
                      "UNION ALL SELECT 's' || id || ',' || at FROM restored "
                      "UNION ALL SELECT 'o' || hex(hash) || ',' || COALESCE(dirty_seq, '-') FROM objects "
                      "ORDER BY 1)");
  }
  int64_t synchronous() { return int_of(c, "PRAGMA synchronous"); }
};

}  // namespace pelk::retain::test
