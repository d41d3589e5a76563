// Deletes and renames on a real index file: what they retain, the saves they link across the
// save-link window, the SMB deletion rename, and every refusal leaving the index as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/retain/remote_changes.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/save_link.h"
#include "daemon/core/index/retain/saved_file.h"
#include "daemon/core/index/test_support.h"
#include "testing/log_capture.h"

namespace pelk::retain {
namespace {

using index::test::exec;
using index::test::int_of;
using index::test::text_of;
using Outcome = Change::Outcome;

// Serves as the actor's label and is expected word for word inside the conflict copy's file name.
constexpr const char* kLabel = "Studio Mac, 2026-01-02 10.11.12";

// One drive with a folder /Docs, its wall clock held.
struct Scene {
  // Member order matters: the clock is held before the drive opens, and `c` refers into `ix`, so
  // it has to come after it. Destruction runs the other way, so the index goes before the drive
  // and the clock is let go last.
  index::test::HeldWallClock clock;
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();
  int64_t docs = ix.mkdir_in(0, "Docs").value();

  // A file of two blocks (200 bytes) and a stream.
  int64_t make_file(int64_t folder, const std::string& name) { return test::saved_file(ix, folder, name); }
  int64_t make_file(const std::string& name) { return make_file(docs, name); }

  // A failed call is recorded as a test failure and gives back an empty Change, whose outcome
  // reads NothingRetained; the test then goes on. The error is read only when the check fails.
  Change removed(int64_t id, const Actor& actor = {}, bool only_if_empty = false) {
    auto r = ix.remove_retaining(id, only_if_empty, actor);
    EXPECT_TRUE(r.ok()) << r.error().display();
    return r.ok() ? *r : Change{};
  }
  Change renamed(int64_t id, int64_t folder, const std::string& name, const Actor& actor = {}) {
    auto r = ix.rename_retaining(id, folder, name, actor);
    EXPECT_TRUE(r.ok()) << r.error().display();
    return r.ok() ? *r : Change{};
  }
  // Works for retained files as well, since retention keeps the row in files and only marks it
  // displaced.
  std::string key_of(int64_t id) { return text_of(c, "SELECT public_id FROM files WHERE id = " + std::to_string(id)); }
  // Gives "reason replaced_by conflict" with "-" for no replacement. In these tests "1 - 0" is a
  // plain delete, "2 7 0" a file that a rename of item 7 replaced, and "3 7 0" an old version
  // continued by a save as item 7.
  std::string retained_row(int64_t id) {
    return text_of(c, "SELECT reason || ' ' || ifnull(replaced_by, '-') || ' ' || conflict FROM retained WHERE id = " +
                          std::to_string(id));
  }
  // Lists each slot as "parent:name:id", joined by "|". group_concat gives NULL over no rows, so
  // ifnull turns an empty table into an empty text.
  std::string slots() {
    return text_of(c, "SELECT ifnull(group_concat(parent || ':' || name || ':' || id, '|'), '') FROM slots_left");
  }
  bool held_aside(int64_t id) {
    return int_of(c, "SELECT COUNT(*) FROM held_aside WHERE id = " + std::to_string(id)) == 1;
  }
};

// Checks the form only: 32 lower-case hex digits. That the identity is also a new one is checked
// apart, by comparing it with the old file's.
bool fresh_identity(const std::string& key) {
  return key.size() == 32 && key.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A save by renaming the old file aside and the new one into its name, or by deleting the old file
// and creating the new one, continues the old file only inside the ten-second window.
TEST(SavesAcrossTheWindow, ContinueTheOldFileOnlyInsideTheWindow) {
  enum class Save { RenameAside, DeleteThenSave };
  struct Case {
    Save save;
    // 9999 and 10001 lie one millisecond either side of the ten-second window, and the held clock
    // moves only by this amount, so the outcome does not hang on how fast the test runs.
    int64_t gap_ms;
    const char* taker;
    bool continues;
  };
  const Case cases[] = {
      {Save::RenameAside, 9999, "Budget.docx", true},
      {Save::RenameAside, 9999, "budget.DOCX", true},  // names compare by folded key
      {Save::RenameAside, 10001, "Budget.docx", false},
      {Save::DeleteThenSave, 9999, "Budget.docx", true},
      {Save::DeleteThenSave, 9999, "budget.DOCX", true},
      {Save::DeleteThenSave, 10001, "Budget.docx", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.save == Save::RenameAside ? "rename-aside " : "delete-then-save ") + k.taker + " after " +
                 std::to_string(k.gap_ms) + " ms");
    // A new drive for each case, so no slot, hold or moved clock carries over from the one before.
    Scene s;
    int64_t old = s.make_file("Budget.docx");
    const std::string identity = s.key_of(old);

    if (k.save == Save::RenameAside) {
      // Renaming aside retains nothing, because the file stays live under its new name. What it
      // leaves is the slot for "Budget.docx" and the hold on the backup, which the second rename
      // looks for.
      Change aside = s.renamed(old, s.docs, "Budget.docx.bak");
      EXPECT_EQ(aside.outcome, Outcome::NothingRetained);
      EXPECT_EQ(aside.old_path, "/Docs/Budget.docx");
      EXPECT_EQ(aside.new_path, "/Docs/Budget.docx.bak");
      EXPECT_TRUE(s.held_aside(old));
      s.clock.advance(k.gap_ms);
      // The gap passes before the new file is written, so the time that counts runs from the
      // backup leaving the name to the new file arriving there.
      int64_t saved = s.make_file("~WRL0001.tmp");
      Change in = s.renamed(saved, s.docs, k.taker);
      EXPECT_EQ(in.outcome, Outcome::NothingRetained);
      EXPECT_TRUE(in.copies.empty());
      if (k.continues) {
        // Only the public id moves. The new file keeps its own row and takes the old identity, and
        // the backup is given a fresh one, so the two live files never share an identity.
        EXPECT_EQ(s.key_of(saved), identity);
        EXPECT_NE(s.key_of(old), identity);
        EXPECT_TRUE(fresh_identity(s.key_of(old))) << s.key_of(old);
        EXPECT_EQ(s.slots(), "");  // the slot is consumed, and a file that continues another leaves none
      } else {
        EXPECT_EQ(s.key_of(old), identity);
        EXPECT_NE(s.key_of(saved), identity);
        // The aged slot is pruned; the new file left a slot of its own.
        EXPECT_EQ(s.slots(), std::to_string(s.docs) + ":~WRL0001.tmp:" + std::to_string(saved));
      }
      // Inside the window the backup is held aside; past it the new file's own leave pruned the hold.
      EXPECT_EQ(s.held_aside(old), k.continues);
      // The application then deletes the backup: an ordinary delete.
      Change gone = s.removed(old);
      EXPECT_EQ(gone.outcome, Outcome::Retained);
      // The backup counts as an ordinary trash item in both cases, not as a version of the saved
      // file, even where that file has taken over its identity.
      EXPECT_EQ(s.retained_row(old), "1 - 0");
    } else {
      Change gone = s.removed(old);
      EXPECT_EQ(gone.outcome, Outcome::Retained);
      EXPECT_EQ(gone.retained, old);
      EXPECT_EQ(gone.old_path, "/Docs/Budget.docx");
      EXPECT_EQ(gone.new_path, "/Docs/Budget.docx");
      s.clock.advance(k.gap_ms);
      // No rename follows here: create_file itself has to find the slot that the delete left and
      // link the new file to it.
      int64_t saved = s.ix.create_file(s.docs, k.taker).value();
      if (k.continues) {
        EXPECT_EQ(s.key_of(saved), identity);
        // The link rewrites the row that the delete made: reason 1 becomes 3 and replaced_by names
        // the new file, so the old content is no longer a trash item of its own.
        EXPECT_EQ(s.retained_row(old), "3 " + std::to_string(saved) + " 0");  // a version of the new file
      } else {
        EXPECT_NE(s.key_of(saved), identity);
        EXPECT_EQ(s.retained_row(old), "1 - 0");  // still a trash item
      }
    }
  }
}

TEST(RenameSlots, OnlyARenameToAnotherNameInTheSameFolderLeavesASlot) {
  struct Case {
    bool other_folder;
    const char* name;
    bool slot;
  };
  const Case cases[] = {
      {false, "BUDGET.DOCX", false},  // only the case differs: the same slot
      {false, "Budget.docx", false},  // no change at all
      {false, "Plan.docx", true},
      {true, "Budget.docx", false},  // a move
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.other_folder ? "moved as " : "renamed to ") + k.name);
    Scene s;
    int64_t other = s.ix.mkdir_in(0, "Other").value();
    int64_t f = s.make_file("Budget.docx");
    Change r = s.renamed(f, k.other_folder ? other : s.docs, k.name);
    EXPECT_EQ(r.new_path, std::string(k.other_folder ? "/Other/" : "/Docs/") + k.name);
    // The new spelling is stored even when the folded name is the same and no slot is left, as
    // with "BUDGET.DOCX".
    EXPECT_EQ(text_of(s.c, "SELECT name FROM files WHERE id = " + std::to_string(f)), k.name);
    // The slot carries the name the file left, not the one it took: after the rename to
    // "Plan.docx" it still reads "Budget.docx".
    EXPECT_EQ(s.slots(), k.slot ? std::to_string(s.docs) + ":Budget.docx:" + std::to_string(f) : "");
    EXPECT_EQ(s.held_aside(f), k.slot);
  }
}

TEST(DeletesAndRenames, OfItemsNotInTheNamespaceRetainNothing) {
  Scene s;
  int64_t gone = s.make_file("Gone.txt");
  s.removed(gone);
  // Counted after Gone.txt is retained, so the same number after each case shows that no retained
  // row was added or removed.
  const int64_t rows = int_of(s.c, "SELECT COUNT(*) FROM retained");
  struct Case {
    const char* what;
    std::function<Change()> run;
    Outcome outcome;
    const char* path;
  };
  // The two calls answer differently for a retained item: a delete reports NothingRetained with
  // the path it had, while a rename treats it as missing and gives no path.
  const Case cases[] = {
      {"delete of a missing item", [&] { return s.removed(99999); }, Outcome::NoSuchLiveItem, ""},
      {"delete of a retained item", [&] { return s.removed(gone); }, Outcome::NothingRetained, "/Docs/Gone.txt"},
      {"rename of a missing item", [&] { return s.renamed(99999, s.docs, "X"); }, Outcome::NoSuchLiveItem, ""},
      {"rename of a retained item", [&] { return s.renamed(gone, s.docs, "X"); }, Outcome::NoSuchLiveItem, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Change r = k.run();
    EXPECT_EQ(r.outcome, k.outcome);
    EXPECT_EQ(r.old_path, k.path);
    EXPECT_EQ(int_of(s.c, "SELECT COUNT(*) FROM retained"), rows);
  }
}

TEST(DeletesAndRenames, AFolderDeleteTakesItsLiveContents) {
  Scene s;
  int64_t sub = s.ix.mkdir_in(s.docs, "Sub").value();
  s.make_file(sub, "a.txt");
  s.make_file(sub, "b.txt");
  int64_t earlier = s.make_file(sub, "c.txt");
  s.removed(earlier);
  Change r = s.removed(sub);
  EXPECT_EQ(r.outcome, Outcome::Retained);
  EXPECT_EQ(r.retained, sub);
  EXPECT_EQ(r.old_path, "/Docs/Sub");
  const std::string id = std::to_string(sub);
  // Counts a.txt and b.txt, which went with the folder. The folder's own row is not among them,
  // and c.txt is left out because it was retained before.
  EXPECT_EQ(int_of(s.c, "SELECT COUNT(*) FROM retained WHERE top = " + id), 2);
  EXPECT_EQ(int_of(s.c, "SELECT COUNT(*) FROM files WHERE parent = " + id + " AND displaced IS NULL"), 0);
  // A file deleted before its folder keeps a retention of its own: its top stays null, so the
  // folder's delete does not draw it into the group.
  EXPECT_EQ(int_of(s.c, "SELECT top IS NULL FROM retained WHERE id = " + std::to_string(earlier)), 1);

  // Only-if-empty counts live children only.
  int64_t emptied = s.ix.mkdir_in(s.docs, "Emptied").value();
  // The deleted file's row still names this folder as its parent but is displaced, so the
  // emptiness check passes over it.
  s.removed(s.make_file(emptied, "x.txt"));
  EXPECT_EQ(s.removed(emptied, {}, true).outcome, Outcome::Retained);
}

// Every row of the tables a delete or a rename may touch, in one text.
std::string dump(sql::Conn& c) {
  std::string out;
  for (const char* table : {"files", "retained", "retain_seq", "restored", "slots_left", "held_aside", "blocks",
                            "streams", "ids", "manifest_dirty", "conflict_copies", "publication"}) {
    out += std::string(table) + ":\n";
    // Sorted by the first column, so that two dumps of unchanged tables can be compared as text.
    auto s = c.prepare(std::string("SELECT * FROM ") + table + " ORDER BY 1");
    EXPECT_TRUE(s.ok()) << table;
    if (!s.ok()) continue;
    while (s->step().value_or(false)) {
      for (int i = 0; i < sqlite3_column_count(s->raw()); ++i) {
        // NULL is written as a word, so a column that changes between NULL and an empty text shows
        // up in the comparison.
        out += s->is_null(i) ? std::string("NULL") : s->text(i);
        out += '|';
      }
      out += '\n';
    }
  }
  return out;
}

TEST(DeleteAndRenameRefusals, NameTheReasonAndChangeNothing) {
  Scene s;
  int64_t budget = s.make_file("Budget.docx");
  int64_t other = s.make_file("Other.txt");
  int64_t restored = s.make_file("Restored.txt");
  // Stands in for a restore at the held clock's present time. opened_before is one millisecond
  // earlier, which is enough for the delete to be refused.
  exec(s.c, "INSERT INTO restored (id, at) VALUES (" + std::to_string(restored) + ", " +
                std::to_string(s.clock.now()) + ")");
  int64_t sub = s.ix.mkdir_in(s.docs, "Sub").value();
  int64_t inner = s.ix.mkdir_in(sub, "Inner").value();
  int64_t gone = s.ix.mkdir_in(s.docs, "Gone").value();
  s.removed(gone);
  // Two folders that are each other's parent: their chain never reaches the root.
  int64_t loop_a = s.ix.mkdir_in(0, "LoopA").value();
  int64_t loop_b = s.ix.mkdir_in(loop_a, "LoopB").value();
  // Written in SQL because a rename refuses to move a folder into its own subtree, as two cases
  // below show, so rename_retaining could not build this loop.
  exec(s.c, "UPDATE files SET parent = " + std::to_string(loop_b) + " WHERE id = " + std::to_string(loop_a));
  const int64_t generation = int_of(s.c, "SELECT generation FROM files WHERE id = " + std::to_string(budget));

  // One generation ahead of the file, so the id matches and the generation alone causes the
  // refusal.
  Actor newer_seen{.label = "t", .seen = SeenVersion{budget, generation + 1}, .must_match = true};
  // Budget's current generation under another file's id: here the generation agrees and the id
  // alone causes the refusal.
  Actor other_seen{.label = "t", .seen = SeenVersion{other, generation}, .must_match = true};
  Actor opened_before{.label = "t", .opened_ms = s.clock.now() - 1};
  Actor never_replace{.label = "t", .never_replace = true};
  // Turns the result into text. A delete that wrongly succeeds gives "(it succeeded)", which
  // matches no expected message, so the case fails with a readable reason instead of reading an
  // error that is not there.
  auto del = [&](int64_t id, const Actor& a, bool only_if_empty = false) {
    auto r = s.ix.remove_retaining(id, only_if_empty, a);
    return r ? std::string("(it succeeded)") : r.error().display();
  };
  auto ren = [&](int64_t id, int64_t folder, const std::string& name, const Actor& a = {}) {
    auto r = s.ix.rename_retaining(id, folder, name, a);
    return r ? std::string("(it succeeded)") : r.error().display();
  };
  auto id_of = [](int64_t id) { return std::to_string(id); };
  struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string display;
  };
  // The calls are wrapped in lambdas, so building the table runs none of them; they run in the
  // loop, after the tables have been dumped.
  const std::vector<Case> cases = {
      {"delete of the root", [&] { return del(0, {}); }, "/: is a folder"},
      {"rename of the root", [&] { return ren(0, s.docs, "Root"); }, "\"/\": the root cannot be renamed or moved"},
      {"must match a newer version", [&] { return del(budget, newer_seen); },
       "item " + id_of(budget) + ": the delete was based on a version this file no longer holds; nothing was installed"},
      {"must match another file's version", [&] { return del(budget, other_seen); },
       "item " + id_of(budget) + ": the delete was based on a version this file no longer holds; nothing was installed"},
      {"handle opened before the restore", [&] { return del(restored, opened_before); },
       "\"/Docs/Restored.txt\": restored after the deleting handle opened; that delete was meant for the file before "
       "the restore"},
      {"only-if-empty of a folder with a child", [&] { return del(sub, {}, true); }, "/Docs/Sub: not empty"},
      {"never-replace onto a taken name", [&] { return ren(budget, s.docs, "other.TXT", never_replace); },
       "\"other.TXT\": a live row already holds this name"},
      {"a file onto a folder", [&] { return ren(budget, s.docs, "Sub"); },
       "\"Sub\": a folder cannot be replaced by a rename"},
      {"a folder onto a file", [&] { return ren(sub, s.docs, "Other.txt"); },
       "\"Other.txt\": a folder cannot be replaced by a rename"},
      {"a folder into its own child", [&] { return ren(sub, inner, "Sub"); },
       "\"Sub\": a folder cannot be moved into its own subtree"},
      {"a folder into itself", [&] { return ren(sub, sub, "Sub2"); },
       "\"Sub2\": a folder cannot be moved into its own subtree"},
      {"a parent chain that loops", [&] { return ren(budget, loop_a, "Budget.docx"); },
       "\"id " + id_of(loop_a) + "\": parent chain does not reach the root"},
      {"new folder missing", [&] { return ren(budget, 99999, "Budget.docx"); }, "id 99999: not a folder"},
      {"new folder retained", [&] { return ren(budget, gone, "Budget.docx"); }, "id " + id_of(gone) + ": not a folder"},
      {"new folder a file", [&] { return ren(budget, other, "Budget.docx"); }, "id " + id_of(other) + ": not a folder"},
      {"a name with a slash", [&] { return ren(budget, s.docs, "a/b"); }, "\"a/b\": not one path component"},
      {"the name ..", [&] { return ren(budget, s.docs, ".."); }, "\"..\": not one path component"},
      {"an empty name", [&] { return ren(budget, s.docs, ""); }, "\"\": not one path component"},
  };
  // Taken once, after the whole scene is set up, the rows written in SQL included. It is not taken
  // again between cases, so a refusal that changed something would also show in the cases after
  // it.
  const std::string before = dump(s.c);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.run(), k.display);
    EXPECT_EQ(dump(s.c), before);
  }
}

TEST(SmbDeletionRenames, RetainTheFileUnderItsOldNameUnlessTheNameIsTaken) {
  Scene s;
  int64_t budget = s.make_file("Budget.docx");
  Actor hint{.label = "smb", .deletion_hint = true};

  // With the hint, and the name free, the rename is carried out as a delete. The row never takes
  // the deletion name: both paths in the Change are the old one, and files still says
  // "Budget.docx".
  Change deleted = s.renamed(budget, s.docs, ".smbdeleteAAA1f3e4.4", hint);
  EXPECT_EQ(deleted.outcome, Outcome::Retained);
  EXPECT_EQ(deleted.retained, budget);
  EXPECT_EQ(deleted.old_path, "/Docs/Budget.docx");
  EXPECT_EQ(deleted.new_path, "/Docs/Budget.docx");
  EXPECT_EQ(text_of(s.c, "SELECT name FROM files WHERE id = " + std::to_string(budget)), "Budget.docx");
  // Reason 1 is the one a plain delete records. del_parent and del_name hold the folder and name
  // the file left, not the deletion name the client asked for.
  EXPECT_EQ(text_of(s.c, "SELECT reason || ' ' || path || ' ' || del_parent || ' ' || del_name FROM retained "
                         "WHERE id = " + std::to_string(budget)),
            "1 /Docs/Budget.docx " + std::to_string(s.docs) + " Budget.docx");

  // A deletion name a live row already holds: an ordinary rename, which replaces that file.
  int64_t notes = s.make_file("Notes.txt");
  int64_t holder = s.make_file(".smbdeleteAAB1234");
  const std::string holder_identity = s.key_of(holder);
  // The same hint has no effect here because a live file holds the name. The holder is retained
  // with reason 2, as a file replaced by a rename, and Notes.txt takes over its identity.
  Change replaced = s.renamed(notes, s.docs, ".smbdeleteAAB1234", hint);
  EXPECT_EQ(replaced.outcome, Outcome::Retained);
  EXPECT_EQ(replaced.retained, holder);
  EXPECT_EQ(replaced.new_path, "/Docs/.smbdeleteAAB1234");
  EXPECT_EQ(s.retained_row(holder), "2 " + std::to_string(notes) + " 0");
  EXPECT_EQ(s.key_of(notes), holder_identity);

  // Without the hint the same name is only a name.
  int64_t plain = s.make_file("Plain.txt");
  Change moved = s.renamed(plain, s.docs, ".smbdeleteAAC99");
  EXPECT_EQ(moved.outcome, Outcome::NothingRetained);
  EXPECT_EQ(moved.new_path, "/Docs/.smbdeleteAAC99");
}

TEST(RenamesOntoAFile, KeepTheVersionTheHandleDidNotSeeBesideIt) {
  struct Case {
    int64_t seen_generation_back;
    bool copy;
  };
  // The file is at generation 3. Seen 0 back means the handle saw 3, the version it replaces; seen
  // 1 back means it saw 2, so generation 3 is content it never saw.
  for (const Case& k : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(k.copy ? "saw an older version" : "saw the version it replaces");
    Scene s;
    int64_t report = s.make_file("Report.docx");
    exec(s.c, "UPDATE files SET generation = 3 WHERE id = " + std::to_string(report));
    const std::string identity = s.key_of(report);
    int64_t draft = s.make_file("Report.tmp");
    Actor actor{.label = kLabel, .seen = SeenVersion{report, 3 - k.seen_generation_back}};

    Change r = s.renamed(draft, s.docs, "Report.docx", actor);
    EXPECT_EQ(r.outcome, Outcome::Retained);
    EXPECT_EQ(r.retained, report);
    EXPECT_EQ(r.conflict, k.copy);
    EXPECT_EQ(r.new_path, "/Docs/Report.docx");
    // The replaced file is retained for the same reason in both cases; an unseen version only adds
    // the conflict flag and the copy.
    EXPECT_EQ(s.retained_row(report), "2 " + std::to_string(draft) + " " + (k.copy ? "1" : "0"));
    // The identity follows the name in both cases: the draft that now stands at Report.docx bears
    // the public id of the file it replaced.
    EXPECT_EQ(s.key_of(draft), identity);
    if (!k.copy) {
      EXPECT_TRUE(r.copies.empty());
      continue;
    }
    // An assertion that stops the test, because front() on an empty vector below is undefined
    // behaviour.
    ASSERT_EQ(r.copies.size(), 1u);
    auto [copy, path] = r.copies.front();
    EXPECT_EQ(path, std::string("/Docs/Report (conflict copy, ") + kLabel + ").docx");
    // The retained row points to its copy through the copy column, so the two can be found from
    // each other's side of the conflict.
    EXPECT_EQ(int_of(s.c, "SELECT copy FROM retained WHERE id = " + std::to_string(report)), copy);
    // The block hashes of a file in index order, as one text. Equal texts mean that the copy has
    // the same content in the same order as the retained file.
    auto map_of = [&](int64_t id) {
      return text_of(s.c, "SELECT group_concat(hex(hash), ',') FROM (SELECT hash FROM blocks WHERE file_id = " +
                              std::to_string(id) + " ORDER BY idx)");
    };
    EXPECT_EQ(map_of(copy), map_of(report));
    // The condition on displaced makes this hold only for a live copy: it stands in the folder
    // beside the new file and is not itself retained.
    EXPECT_EQ(int_of(s.c, "SELECT size FROM files WHERE displaced IS NULL AND id = " + std::to_string(copy)), 200);
  }
}

TEST(LateWrites, MakeOneGenerationPerRetention) {
  Scene s;
  int64_t budget = s.make_file("Budget.docx");
  s.removed(budget);
  // Writes to the file that is already retained and returns the id of the row that took the write,
  // or -1 on failure, which is no valid row here.
  auto write = [&](const char* stream) {
    testing::StderrCapture quiet;
    auto r = s.ix.set_stream(budget, stream, std::vector<uint8_t>{7});
    EXPECT_TRUE(r.ok()) << r.error().display();
    return r.ok() ? *r : -1;
  };
  auto generations = [&] {
    return int_of(s.c, "SELECT COUNT(*) FROM retained WHERE fork_of = " + std::to_string(budget));
  };
  // The retained file itself is not changed: the write goes to another row, whose fork_of names
  // it. The next write has to land in that same row instead of making one more.
  int64_t first = write("one");
  EXPECT_NE(first, budget);
  EXPECT_EQ(write("two"), first);
  EXPECT_EQ(generations(), 1);
  // The name "tag" is not written in this test. It came along from the retained file, so the
  // generation starts out with that file's streams and gains the late ones.
  EXPECT_EQ(text_of(s.c, "SELECT group_concat(name, ',') FROM (SELECT name FROM streams WHERE file_id = " +
                             std::to_string(first) + " ORDER BY name)"),
            "one,tag,two");

  // Another Mac's change brings the file back, and it is deleted again: a new retention.
  ASSERT_TRUE(s.c.begin().ok());
  // Takes a bare connection, so the test opens and commits the transaction around it. Afterwards
  // the file is live again under the same id.
  ASSERT_TRUE(unretain_remote(s.c, budget, s.docs, "Budget.docx").ok());
  ASSERT_TRUE(s.c.commit().ok());
  EXPECT_EQ(int_of(s.c, "SELECT displaced IS NULL FROM files WHERE id = " + std::to_string(budget)), 1);
  s.removed(budget);
  // The id is the same as in the first round, but this is a new retention, so the earlier
  // generation is not written to again. Both name budget in fork_of, which is why the count ends
  // at 2.
  int64_t second = write("three");
  EXPECT_NE(second, first);
  EXPECT_NE(second, budget);
  EXPECT_EQ(write("four"), second);
  EXPECT_EQ(generations(), 2);
}

}  // namespace
}  // namespace pelk::retain
