// Separating name twins: who keeps a name, what the others become, folders merged into one, and the
// two refusals (no free copy name; twins that keep coming back).
#include <gtest/gtest.h>

#include <string>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/test_support.h"
#include "daemon/core/publication/adopt/twins.h"
#include "testing/log_capture.h"

namespace pelk::adopt {
namespace {

using index::test::exec;
using index::test::int_of;
using index::test::text_of;

// An index whose unique name index is gone, as re-keying leaves it, so twins can be written in.
struct TwinIndex {
  // The order of these three matters: the index is opened from the drive and the connection is a
  // reference into the index. They are destroyed in reverse.
  index::test::Drive d;
  index::Index ix = d.open();
  sql::Conn& c = ix.conn();

  // The index has to go before the rows are written, or it would refuse the twins. The transaction
  // begins after them, so it covers what the code under test changes and not the setup.
  explicit TwinIndex(const std::string& rows) {
    exec(c, "DROP INDEX files_live_key");
    exec(c, rows);
    EXPECT_TRUE(c.begin().ok());
  }
  // Runs before the members are destroyed, while the connection can still be used.
  ~TwinIndex() { c.rollback(); }

  // Every row but the root as "id parent name", with " (gone)" when it left the namespace.
  std::string tree() {
    // The parent shows a move, the name a rename, and the suffix a row that stays in the table
    // with displaced set. The inner ORDER BY fixes the sequence, so the whole tree can be compared
    // as one string.
    return text_of(c, "SELECT group_concat(id || ' ' || parent || ' ' || name || "
                      "CASE WHEN displaced IS NULL THEN '' ELSE ' (gone)' END, '; ') "
                      "FROM (SELECT * FROM files WHERE id <> 0 ORDER BY id)");
  }
};

// Read ('p3', 2, 'live', key, 41, 40) as version 2, current position 41 and first position 40.
const char* const kPublished =
    "INSERT INTO publication (public_id, version, kind, manifest_key, seq, first_seq) VALUES ";

// The rows give no name_key, so these cases rely on the schema filling it from the name. In the
// first case the orders are 40 and 12, so row 4 wins and row 3 is labelled from its own manifest
// key, cut to eight characters. In the sharp s case the names differ first at 0xC3 against 's'
// (0x73); compared as signed chars the result would turn round.
TEST(SeparateTwins, WhoKeepsTheNameAndWhatTheOthersBecome) {
  // The settled field holds the sum of what settle returns for the groups found by the sweeps. In
  // the Photos case it is 1, for the merged folder, although a.jpg is renamed too: that happens in
  // the nested call, whose count merge_folder drops. There 'A.JPG' comes from the losing folder,
  // beats 'a.jpg' by its bytes and then moves under folder 3.
  struct Case {
    const char* what;
    std::string rows;
    uint64_t settled;
    std::string tree;
  } cases[] = {
      {"the first published on the drive keeps it; the other is labelled with its publishing Mac",
       "INSERT INTO files (id, parent, name, size, public_id) VALUES (3, 0, 'Report.txt', 1, 'p3'), "
       "(4, 0, 'report.txt', 1, 'p4');" +
           std::string(kPublished) +
           "('p3', 2, 'live', 'd/drive/0123456789abcdef/m/p3', 41, 40), "
           "('p4', 1, 'live', 'd/drive/fedcba98/m/p4', 12, 12);",
       1, "3 0 Report (conflict copy, Mac 01234567).txt; 4 0 report.txt"},
      {"never published: the name that sorts first byte-wise keeps it",
       "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'Budget.docx', 1), (4, 0, 'Budget.DOCX', 1);", 1,
       "3 0 Budget (conflict copy, same name).docx; 4 0 Budget.DOCX"},
      {"bytes compare unsigned: plain s sorts before the first byte of a sharp s",
       "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'stra\xC3\x9F" "e', 1), (4, 0, 'strasse', 1);", 1,
       "3 0 stra\xC3\x9F" "e (conflict copy, same name); 4 0 strasse"},
      {"a published twin beats a never-published one that sorts first",
       "INSERT INTO files (id, parent, name, size, public_id) VALUES (3, 0, 'A.txt', 1, 'p3'), "
       "(4, 0, 'a.txt', 1, 'p4');" +
           std::string(kPublished) + "('p4', 1, 'live', 'd/drive/peer/m/p4', 50, NULL);",
       1, "3 0 A (conflict copy, same name).txt; 4 0 a.txt"},
      {"version 0 gives neither an order nor a device label",
       "INSERT INTO files (id, parent, name, size, public_id) VALUES (3, 0, 'A.txt', 1, 'p3'), "
       "(4, 0, 'a.txt', 1, 'p4');" +
           std::string(kPublished) +
           "('p3', 0, 'live', 'd/drive/dev3/m/p3', 1, 1), ('p4', 1, 'live', 'd/drive/peer/m/p4', 50, NULL);",
       1, "3 0 A (conflict copy, same name).txt; 4 0 a.txt"},
      {"the first version's position counts before the current one's",
       "INSERT INTO files (id, parent, name, size, public_id) VALUES (3, 0, 'A.txt', 1, 'p3'), "
       "(4, 0, 'a.txt', 1, 'p4');" +
           std::string(kPublished) +
           "('p3', 3, 'live', 'd/drive/aaaaaaaaaaaa/m/p3', 30, NULL), "
           "('p4', 3, 'live', 'd/drive/bbbbbbbbbbbb/m/p4', 90, 20);",
       1, "3 0 A (conflict copy, Mac aaaaaaaa).txt; 4 0 a.txt"},
      {"a manifest key without a device segment labels the loser 'same name'",
       "INSERT INTO files (id, parent, name, size, public_id) VALUES (3, 0, 'A.txt', 1, 'p3'), "
       "(4, 0, 'a.txt', 1, 'p4');" +
           std::string(kPublished) + "('p3', 2, 'live', 'p3', 30, NULL), ('p4', 2, 'live', 'p4', 10, NULL);",
       1, "3 0 A (conflict copy, same name).txt; 4 0 a.txt"},
      {"three twins: two copy names",
       "INSERT INTO files (id, parent, name, size, public_id) VALUES (3, 0, 'Report.txt', 1, 'p3'), "
       "(4, 0, 'report.txt', 1, 'p4'), (5, 0, 'REPORT.TXT', 1, 'p5');" +
           std::string(kPublished) +
           "('p3', 2, 'live', 'd/drive/0123456789abcdef/m/p3', 41, 40), "
           "('p4', 1, 'live', 'd/drive/fedcba98/m/p4', 12, 12);",
       2,
       "3 0 Report (conflict copy, Mac 01234567).txt; 4 0 report.txt; 5 0 REPORT (conflict copy, same name).TXT"},
      {"a folder and a file are never merged",
       "INSERT INTO files (id, parent, name, dir, size) VALUES (8, 0, 'notes', 1, 0), (9, 0, 'Notes', 0, 4);", 1,
       "8 0 notes (conflict copy, same name); 9 0 Notes"},
      {"folders behind a winning file are renamed, not merged with each other",
       "INSERT INTO files (id, parent, name, dir, size) VALUES (3, 0, 'DATA', 0, 1), (4, 0, 'Data', 1, 0), "
       "(5, 0, 'data', 1, 0);",
       2, "3 0 DATA; 4 0 Data (conflict copy, same name); 5 0 data (conflict copy, same name, 2)"},
      {"folder twins merge; their children's twins settle inside, a winning child moving in",
       "INSERT INTO files (id, parent, name, dir, size, public_id) VALUES (3, 0, 'Photos', 1, 0, 'f3'), "
       "(4, 0, 'photos', 1, 0, 'f4');"
       "INSERT INTO files (id, parent, name, size) VALUES (5, 3, 'a.jpg', 1), (6, 4, 'A.JPG', 1), "
       "(7, 4, 'b.jpg', 1);",
       1, "3 0 Photos; 4 0 photos (gone); 5 3 a (conflict copy, same name).jpg; 6 3 A.JPG; 7 3 b.jpg"},
      {"folder twins inside merging folders merge too",
       "INSERT INTO files (id, parent, name, dir, size) VALUES (3, 0, 'Photos', 1, 0), (4, 0, 'photos', 1, 0), "
       "(5, 3, '2020', 1, 0), (6, 4, '2020', 1, 0);"
       "INSERT INTO files (id, parent, name, size) VALUES (7, 6, 'x.jpg', 1), (8, 5, 'y.jpg', 1);",
       1, "3 0 Photos; 4 0 photos (gone); 5 3 2020; 6 4 2020 (gone); 7 5 x.jpg; 8 5 y.jpg"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new index for each case, so ids can be reused and no rows carry over.
    TwinIndex t(k.rows);
    auto settled = separate_twins(t.c);
    ASSERT_TRUE(settled.ok()) << settled.error().display();
    EXPECT_EQ(*settled, k.settled);
    EXPECT_EQ(t.tree(), k.tree);
    // Checks the outcome straight from the table, apart from the expected tree, so a case whose
    // tree was written down wrongly cannot hide live twins that are left.
    EXPECT_EQ(int_of(t.c, "SELECT COUNT(*) FROM (SELECT 1 FROM files WHERE displaced IS NULL "
                          "GROUP BY parent, name_key HAVING COUNT(*) > 1)"),
              0);
    // Settling twins is no conflict between Macs: the drive's tally stays as it was.
    EXPECT_EQ(int_of(t.c, "SELECT COUNT(*) FROM conflict_copies"), 0);
  }
}

// 'Photos' precedes 'photos' by its bytes, so folder 3 wins and folder 4 is merged. Neither folder
// has a publication row here, so their public ids serve the alias alone and do not affect who
// wins.
TEST(SeparateTwins, AMergedFolderIsRetainedAndAliasedAndBothChangesAreLogged) {
  TwinIndex t(
      "INSERT INTO files (id, parent, name, dir, size, public_id) VALUES (3, 0, 'Photos', 1, 0, 'f3'), "
      "(4, 0, 'photos', 1, 0, 'f4');"
      "INSERT INTO files (id, parent, name, size) VALUES (5, 3, 'a.jpg', 1), (6, 4, 'A.JPG', 1);");
  // Has to exist before separate_twins runs, since the log lines are written during that call.
  testing::StderrCapture err;
  ASSERT_TRUE(separate_twins(t.c).ok());
  EXPECT_EQ(text_of(t.c, "SELECT actor || ' ' || reason || ' ' || path FROM retained WHERE id = 4"), "merged 1 /photos");
  EXPECT_EQ(int_of(t.c, "SELECT COUNT(*) FROM retained"), 1);  // alone: its children had moved out
  // The alias leads from the folder that lost, f4, to the one that stayed, f3.
  EXPECT_EQ(text_of(t.c, "SELECT canonical_public_id || ' ' || mine FROM folder_alias WHERE loser_public_id = 'f4'"),
            "f3 0");
  // The whole line is matched and must occur once. The child is settled before its folder is
  // retained, so this line is logged after the one checked below; counting does not depend on that
  // order.
  EXPECT_EQ(err.count("pelkos-core: folders \"photos\" and \"Photos\" are one name on a Mac, so \"photos\" (file 4) "
                      "merged into it; nothing was removed"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("pelkos-core: \"a.jpg\" and \"A.JPG\" are one name on a Mac, so \"a.jpg\" (file 5) is now "
                      "\"a (conflict copy, same name).jpg\"; nothing was removed"),
            1u)
      << err.text();
}

// Calls settle directly, because separate_twins skips groups this small and would not reach its
// early return.
TEST(SeparateTwins, FewerThanTwoRowsAreNothingToSettle) {
  TwinIndex t("INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'a.txt', 1);");
  // The empty list matters for the count as well: without the early return, ids.size() - 1 would
  // wrap round to a huge number.
  for (const std::vector<int64_t>& ids : {std::vector<int64_t>{}, std::vector<int64_t>{3}}) {
    auto r = settle(t.c, 0, ids);
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(*r, 0u);
  }
  EXPECT_EQ(t.tree(), "3 0 a.txt");
}

// A merged folder whose parents loop still goes: it is retained without a path rather than
// stopping every later application on the loop.
TEST(SeparateTwins, AFolderWhoseParentsLoopIsRetainedWithoutAPath) {
  // Folder 4 lies in 3, and the UPDATE then puts 3 into 4, so walking up from either one never
  // reaches the root.
  TwinIndex t("INSERT INTO files (id, parent, name, dir, size) VALUES (3, 0, 'a', 1, 0), (4, 3, 'b', 1, 0);"
              "UPDATE files SET parent = 4 WHERE id = 3;");
  // Called directly, as the looped folders have different names and are no twins for
  // separate_twins to find.
  auto r = retain::retain_remote(t.c, 3, true, "merged");
  ASSERT_TRUE(r.ok()) << r.error().display();
  // COALESCE is needed because joining a NULL top would make the row's text NULL, and group_concat
  // would leave that row out. The result shows folder 3 with an empty path and no top, and folder
  // 4 retained beneath it with top 3.
  EXPECT_EQ(text_of(t.c, "SELECT group_concat(id || ' [' || path || '] ' || COALESCE(top, '-'), '; ') "
                         "FROM (SELECT * FROM retained ORDER BY id)"),
            "3 [] -; 4 [/b] 3");
}

// 'A.txt' wins by its bytes, so 'a.txt' needs the new name. The taken names begin with a capital A
// and still block it, since they differ from its candidates in case alone. One name without a
// number plus those numbered 2 to 999 make 999.
TEST(SeparateTwins, RefusesWhenNoCopyNameIsFree) {
  // Every one of the 999 copy names of A.txt is already taken in the folder.
  TwinIndex t(
      "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'a.txt', 1), (4, 0, 'A.txt', 1), "
      "(5, 0, 'A (conflict copy, same name).txt', 1);"
      "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
      "INSERT INTO files (id, parent, name, size) SELECT 100 + i, 0, 'A (conflict copy, same name, ' || i || ').txt', 1 "
      "FROM n;");
  // The refusal comes from settle during the first sweep and is passed on unchanged, so the
  // message names the file and not the folder.
  auto r = separate_twins(t.c);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "\"a.txt\": every conflict-copy name for it is taken");
}

// In the first sweep 'LOOP' beats 'loop', whose rename fires the trigger and adds 'Loop'. That row
// loses to 'LOOP' in the next sweep and is renamed in turn. The trigger watches updates of the
// name column, so the rows it inserts do not fire it again, and each sweep adds exactly one twin.
TEST(SeparateTwins, TwinsThatKeepComingBackFailOnTheSixtyFourthSweep) {
  // Each copy name made brings a new twin of the kept name into the folder, so every sweep finds one.
  TwinIndex t(
      "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'loop', 1), (4, 0, 'LOOP', 1);"
      "CREATE TEMP TRIGGER regrow AFTER UPDATE OF name ON files WHEN new.name LIKE '%(conflict copy,%' "
      "BEGIN INSERT INTO files (parent, name, size) VALUES (new.parent, 'Loop', 1); END;");
  testing::StderrCapture err;
  auto r = separate_twins(t.c);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "\"/\": name twins kept reappearing; the tree may hold a cycle");
  // The 64th sweep still settled what it found before refusing.
  EXPECT_EQ(int_of(t.c, "SELECT COUNT(*) FROM files WHERE name LIKE '%(conflict copy,%'"), 64);
}

}  // namespace
}  // namespace pelk::adopt
