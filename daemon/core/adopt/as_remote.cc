/*
 * Runs an operation between two readings of manifest_dirty, with temporary triggers noting the
 * parent folders it touches. The triggers and the remote_apply row go before the folders' times
 * are raised, and the second reading comes last, so manifest rows caused by that update are
 * dropped too. An error returns at once and leaves the undoing to the caller's transaction.
 */
#include "daemon/core/adopt/as_remote.h"

#include <algorithm>
#include <set>

#include "daemon/core/index/key.h"

namespace pelk::outbox {
namespace {

// A move from folder 3 to folder 5 notes both. The NOT EXISTS test is used since in SQLite the
// outer statement's conflict clause overrides one inside a trigger.
constexpr const char* kOpen = R"sql(
CREATE TEMP TABLE IF NOT EXISTS remote_touched (id INTEGER PRIMARY KEY);
DELETE FROM temp.remote_touched;
CREATE TEMP TRIGGER IF NOT EXISTS remote_touch_ins AFTER INSERT ON main.files
BEGIN
  INSERT INTO remote_touched (id) SELECT NEW.parent WHERE NOT EXISTS (SELECT 1 FROM remote_touched WHERE id = NEW.parent);
END;
CREATE TEMP TRIGGER IF NOT EXISTS remote_touch_del AFTER DELETE ON main.files
BEGIN
  INSERT INTO remote_touched (id) SELECT OLD.parent WHERE NOT EXISTS (SELECT 1 FROM remote_touched WHERE id = OLD.parent);
END;
CREATE TEMP TRIGGER IF NOT EXISTS remote_touch_upd AFTER UPDATE OF parent, name, displaced ON main.files
WHEN OLD.parent IS NOT NEW.parent OR OLD.name IS NOT NEW.name OR OLD.displaced IS NOT NEW.displaced
BEGIN
  INSERT INTO remote_touched (id) SELECT OLD.parent WHERE NOT EXISTS (SELECT 1 FROM remote_touched WHERE id = OLD.parent);
  INSERT INTO remote_touched (id) SELECT NEW.parent WHERE NOT EXISTS (SELECT 1 FROM remote_touched WHERE id = NEW.parent);
END;
INSERT INTO main.remote_apply (only) VALUES (0);
)sql";

// The table of touched folders stays, as it is still read after this.
constexpr const char* kClose = R"sql(
DELETE FROM main.remote_apply;
DROP TRIGGER IF EXISTS temp.remote_touch_ins;
DROP TRIGGER IF EXISTS temp.remote_touch_del;
DROP TRIGGER IF EXISTS temp.remote_touch_upd;
)sql";

}  // namespace

index::IndexResult<void> as_remote_run(sql::Conn& conn,
                                       const std::function<index::IndexResult<void>(sql::Conn&, Owed&)>& op) {
  std::set<int64_t> owed_before;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id FROM manifest_dirty"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      owed_before.insert(s.int64(0));
    }
  }
  PELK_TRY(conn.exec(kOpen));
  Owed declared;
  auto ran = op(conn, declared);
  if (!ran) {
    (void)conn.exec(kClose);
    return ran;
  }
  PELK_TRY(conn.exec(kClose));
  // The time always moves forward, even with the clock behind: 5000 at clock 4000 becomes 5001, at
  // clock 9000 it becomes 9000.
  PELK_TRY(conn.run("UPDATE main.files SET mtime = max(mtime + 1, ?1) WHERE id IN (SELECT id FROM temp.remote_touched)",
                    index::now_millis()));
  PELK_TRY(conn.exec("DELETE FROM temp.remote_touched"));
  std::vector<int64_t> fresh;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id FROM manifest_dirty"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      int64_t id = s.int64(0);
      // With 3 owed before, 3, 5 and 8 owed now and 8 declared, only 5 is dropped.
      if (!owed_before.count(id) && std::find(declared.begin(), declared.end(), id) == declared.end()) {
        fresh.push_back(id);
      }
    }
  }
  for (int64_t id : fresh) PELK_TRY(conn.run("DELETE FROM manifest_dirty WHERE id = ?1", id));
  return {};
}

}  // namespace pelk::outbox
