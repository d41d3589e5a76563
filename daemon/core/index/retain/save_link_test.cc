// Save links on a real index file: a file taking a name that a save just left continues the old
// file, and late writes to the deleted file come back as conflict copies beside it.
#include "daemon/core/index/retain/save_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/core/publication/conflict/copy_name.h"
#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/saved_file.h"
#include "daemon/core/index/test_support.h"
#include "testing/log_capture.h"

namespace pelk::retain {
namespace {

using index::test::exec;
using index::test::int_of;
using index::test::text_of;

constexpr const char* kLabel = "Studio Mac, 2026-01-02 10.11.12";

class SaveLinks : public ::testing::Test {
 protected:
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t docs = ix.mkdir_in(0, "Docs").value();
  // The saved file: two blocks and a stream.
  int64_t old = make_file("Budget.docx");

  int64_t make_file(const std::string& name) { return test::saved_file(ix, docs, name); }
  // Deletes the file as the daemon's delete does: retained with the slot it left.
  void remove(int64_t id, const std::string& name, Actor actor = {}) {
    ASSERT_TRUE(c.begin().ok());
    int64_t event = next_seq(c).value();
    auto r = retain(c, id, "/Docs/" + name, false, RetainReason::Deleted, actor, std::nullopt,
                    Slot{docs, name, event}, index::now_millis());
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_TRUE(c.commit().ok());
  }
  // A write reaching the deleted file: answers the late generation it lands on.
  int64_t late_write(int64_t id, const std::string& label) {
    EXPECT_TRUE(c.begin().ok());
    testing::StderrCapture quiet;
    auto r = writable(c, id, label);
    EXPECT_TRUE(r.ok()) << r.error().display();
    EXPECT_TRUE(c.commit().ok());
    return r.ok() ? *r : -1;
  }
  std::string key_of(int64_t id) { return text_of(c, "SELECT public_id FROM files WHERE id = " + std::to_string(id)); }
  std::string names_in_docs() {
    return text_of(c, "SELECT group_concat(name, '|') FROM (SELECT name FROM files WHERE parent = " +
                          std::to_string(docs) + " AND displaced IS NULL ORDER BY name)");
  }
  void age(const std::string& table, int64_t ms) {
    exec(c, "UPDATE " + table + " SET at = at - " + std::to_string(ms));
  }
};

TEST_F(SaveLinks, ASaveIntoADeletedNameContinuesTheDeletedFile) {
  std::string identity = key_of(old);
  exec(c, "INSERT INTO publication (public_id, version, kind, adopted_generation, feed_generation) VALUES ('" +
              identity + "', 4, 'live', 3, 3)");
  remove(old, "Budget.docx");
  int64_t saved = ix.create_file(docs, "budget.DOCX").value();  // names compare by folded key
  EXPECT_EQ(key_of(saved), identity);
  EXPECT_EQ(int_of(c, "SELECT reason FROM retained WHERE id = " + std::to_string(old)), 3);
  EXPECT_EQ(int_of(c, "SELECT replaced_by FROM retained WHERE id = " + std::to_string(old)), saved);
  EXPECT_EQ(int_of(c, "SELECT adopted_generation IS NULL AND feed_generation IS NULL FROM publication"), 1);
  EXPECT_EQ(names_in_docs(), "budget.DOCX");  // a plain delete is no conflict: no copy

  // Past the window the next file under that name is a file of its own, and the delete stays one.
  int64_t other = make_file("Notes.txt");
  remove(other, "Notes.txt");
  age("retained", SAVE_LINK_MS + 1);
  int64_t fresh = ix.create_file(docs, "Notes.txt").value();
  EXPECT_NE(key_of(fresh), key_of(other));
  EXPECT_EQ(int_of(c, "SELECT reason FROM retained WHERE id = " + std::to_string(other)), 1);
}

TEST_F(SaveLinks, ARenameAsideSaveHandsTheIdentityToTheNewFile) {
  std::string identity = key_of(old);
  // The application renamed the old file aside; the slot it left is recorded.
  exec(c, "UPDATE files SET name = 'Budget.docx.bak' WHERE id = " + std::to_string(old));
  exec(c, "INSERT INTO slots_left (parent, name, id, at) VALUES (" + std::to_string(docs) + ", 'Budget.docx', " +
              std::to_string(old) + ", " + std::to_string(index::now_millis()) + ")");
  // A folder taking the name never takes a file's identity, and leaves the slot as it was.
  ASSERT_TRUE(c.begin().ok());
  exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (900, " + std::to_string(docs) +
              ", 'BUDGET.docx', 1, 0)");
  auto by_folder = link_save(c, docs, "BUDGET.docx", 900);
  ASSERT_TRUE(by_folder.ok()) << by_folder.error().display();
  EXPECT_TRUE(by_folder->empty());
  EXPECT_EQ(key_of(old), identity);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM slots_left"), 1);
  c.rollback();

  int64_t saved = ix.create_file(docs, "Budget.docx").value();
  EXPECT_EQ(key_of(saved), identity);
  std::string backup = key_of(old);
  EXPECT_NE(backup, identity);
  EXPECT_EQ(backup.size(), 32u);
  EXPECT_EQ(backup.find_first_not_of("0123456789abcdef"), std::string::npos) << backup;
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM held_aside WHERE id = " + std::to_string(old)), 1);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM slots_left"), 0);

  // A slot older than the window links nothing.
  exec(c, "INSERT INTO slots_left (parent, name, id, at) VALUES (" + std::to_string(docs) + ", 'Plan.key', " +
              std::to_string(old) + ", " + std::to_string(index::now_millis() - SAVE_LINK_MS - 1) + ")");
  std::string before = key_of(old);
  int64_t plan = ix.create_file(docs, "Plan.key").value();
  EXPECT_EQ(key_of(old), before);
  EXPECT_NE(key_of(plan), before);
}

TEST_F(SaveLinks, ALateWriteToTheDeletedFileBecomesOneConflictCopy) {
  remove(old, "Budget.docx");
  int64_t late = late_write(old, kLabel);
  exec(c, "INSERT INTO streams (file_id, name, data) VALUES (" + std::to_string(late) + ", 'late', x'09')");

  ASSERT_TRUE(c.begin().ok());
  int64_t saved = index::next_file_id(c).value();
  exec(c, "INSERT INTO files (id, parent, name, dir, size, mtime) VALUES (" + std::to_string(saved) + ", " +
              std::to_string(docs) + ", 'Budget.docx', 0, 0, 0)");
  auto copies = link_save(c, docs, "Budget.docx", saved);
  ASSERT_TRUE(copies.ok()) << copies.error().display();
  ASSERT_TRUE(c.commit().ok());

  const std::string copy_name = std::string("Budget (conflict copy, ") + kLabel + ").docx";
  ASSERT_EQ(copies->size(), 1u);
  auto [copy, path] = copies->front();
  EXPECT_EQ(path, "/Docs/" + copy_name);
  EXPECT_EQ(names_in_docs(), "Budget (conflict copy, Studio Mac, 2026-01-02 10.11.12).docx|Budget.docx");
  std::string id = std::to_string(copy), l = std::to_string(late);
  // The copy is an ordinary live file holding the late generation's version.
  EXPECT_EQ(int_of(c, "SELECT size = 200 AND mtime = (SELECT mtime FROM files WHERE id = " + l +
                          ") AND displaced IS NULL FROM files WHERE id = " + id),
            1);
  EXPECT_EQ(text_of(c, "SELECT group_concat(hex(hash), ',') FROM (SELECT hash FROM blocks WHERE file_id = " + id +
                           " ORDER BY idx)"),
            text_of(c, "SELECT group_concat(hex(hash), ',') FROM (SELECT hash FROM blocks WHERE file_id = " + l +
                           " ORDER BY idx)"));
  EXPECT_EQ(text_of(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM streams WHERE file_id = " + id +
                           " ORDER BY name)"),
            "late,tag");
  EXPECT_EQ(int_of(c, "SELECT copy FROM retained WHERE id = " + l), copy);
  EXPECT_NE(key_of(copy), key_of(saved));
  // The deleted file and its late generation are both versions of the new file, which continues
  // the deleted file's identity.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained WHERE reason = 3 AND replaced_by = " + std::to_string(saved)), 2);
  EXPECT_EQ(key_of(saved), key_of(old));

  // A version that already has its copy gets no second one.
  exec(c, "UPDATE retained SET reason = 1, replaced_by = NULL WHERE id IN (" + l + ", " + std::to_string(old) + ")");
  int64_t again = ix.create_file(docs, "Budget 2.docx").value();
  exec(c, "UPDATE files SET displaced = 1 WHERE id = " + std::to_string(saved));  // its identity is free again
  ASSERT_TRUE(c.begin().ok());
  auto second = link_save(c, docs, "Budget.docx", again);
  ASSERT_TRUE(second.ok()) << second.error().display();
  ASSERT_TRUE(c.commit().ok());
  EXPECT_TRUE(second->empty());
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE name LIKE '%conflict copy%'"), 1);
}

TEST_F(SaveLinks, ASaveWhoseCopyHasNoFreeNameFailsWhole) {
  remove(old, "Budget.docx");
  late_write(old, kLabel);
  ASSERT_TRUE(c.begin().ok());
  {
    std::string label = conflict::clean_label(kLabel);
    auto ins = c.prepare("INSERT INTO files (id, parent, name, dir, size) VALUES (?1, ?2, ?3, 0, 0)");
    ASSERT_TRUE(ins.ok());
    for (int n = 1; n <= 999; ++n) {
      ins->bind(1, int64_t{100000 + n}).bind(2, docs).bind(3, conflict::candidate("Budget.docx",
                                                                                   conflict::kConflictMarker, label, n));
      ASSERT_TRUE(ins->run().ok());
      ins->reset();
    }
  }
  ASSERT_TRUE(c.commit().ok());
  int64_t files = int_of(c, "SELECT COUNT(*) FROM files");

  auto saved = ix.create_file(docs, "Budget.docx");
  ASSERT_FALSE(saved.ok());
  const auto* bad = saved.error().as<index::IndexError::BadPath>();
  ASSERT_NE(bad, nullptr) << saved.error().display();
  EXPECT_EQ(bad->path, "Budget.docx");
  EXPECT_STREQ(bad->reason, "every conflict-copy name for it is taken");
  // Nothing of the save stayed: the deleted file is still a plain delete.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files"), files);
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM retained WHERE reason = 3"), 0);
}

}  // namespace
}  // namespace pelk::retain
