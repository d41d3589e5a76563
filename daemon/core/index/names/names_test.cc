// Name keys: folding, the SQL function, and re-keying when the folding of the running system differs
// from the one that keyed the index, with twins separated.
#include <gtest/gtest.h>

#include "daemon/core/publication/adopt/twins.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/test_support.h"
#include "testing/log_capture.h"

namespace pelk::names {
namespace {

using index::Index;
using index::test::Drive;
using index::test::exec;
using index::test::failure_of;
using index::test::int_of;
using index::test::text_of;

TEST(NameKeys, FoldCaseAndNormalFormAlike) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Budget.DOCX", "Budget.docx", true},
      {"Caf\xC3\xA9", "Cafe\xCC\x81", true},    // composed and decomposed
      {"CAF\xC3\x89", "cafe\xCC\x81", true},
      {"Stra\xC3\x9F" "e", "STRASSE", true},     // full folding: sharp s is ss
      {"\xCE\xA3\xCF\x82", "\xCF\x83\xCF\x83", true},
      {"a.txt", "b.txt", false},
      {"Cafe", "Caf\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold::key(c.a) == fold::key(c.b), c.same) << c.a << " / " << c.b;
  }
  EXPECT_EQ(fold_digest().size(), 64u);
  EXPECT_EQ(fold_digest().find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The bad inputs reach both checks of the function. A number, NULL and a blob fail on type, even
// x'41', whose byte is the letter A; the cast x'ff41' is text but not UTF-8. Both messages begin
// with the words searched for.
TEST(NameKeys, SqlFunctionTakesOnlyUtf8Text) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  EXPECT_EQ(text_of(c, "SELECT pelk_name_key('Caf\xC3\xA9') = pelk_name_key('CAFE\xCC\x81')"), "1");
  for (const char* bad : {"SELECT pelk_name_key(1)", "SELECT pelk_name_key(NULL)", "SELECT pelk_name_key(x'41')",
                          "SELECT pelk_name_key(CAST(x'ff41' AS TEXT))"}) {
    EXPECT_NE(failure_of(c, bad).find("pelk_name_key takes"), std::string::npos) << bad;
  }
  // A name that cannot be folded cannot reach the table either.
  EXPECT_NE(failure_of(c, "INSERT INTO files (id, parent, name, size) VALUES (3, 0, CAST(x'ff' AS TEXT), 0)")
                .find("pelk_name_key takes"),
            std::string::npos);
}

// A fixture that holds twins as an index keyed under another folding would, once the keys change.
struct TwinDrive {
  Drive d;
  // Opens and closes an index once, so with_twins finds the current schema to alter.
  TwinDrive() { Index ix = d.open(); }

  // The unique index must go before the rows are inserted, or SQLite would reject the twins. The
  // made-up digest cannot equal a real one of 64 hex digits, so the next open re-keys and takes
  // the path that logs the change of folding.
  void with_twins(const std::string& rows) {
    sql::Conn c = d.raw();
    exec(c, "DROP INDEX files_live_key");
    exec(c, rows);
    exec(c, "UPDATE name_key_fold SET digest = 'keyed-elsewhere'");
  }
  std::string name_of(sql::Conn& c, int id) { return text_of(c, "SELECT name FROM files WHERE id = " + std::to_string(id)); }
};

// Follows one pair through a full re-key. "Budget.DOCX" keeps its name because D (0x44) sorts
// before d (0x64), although its file has the higher id.
TEST(Rekey, ChangedDigestSeparatesTwinsOnceAndLogsTheLineOnce) {
  TwinDrive t;
  // The dirty list is cleared after the inserts, so an entry found later could only come from the
  // re-keying.
  t.with_twins("INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'Budget.docx', 1), (4, 0, 'Budget.DOCX', 1);"
               "DELETE FROM manifest_dirty;");
  // Captures across both opens, so the counts of 1 below also prove that the second open did no
  // re-keying.
  testing::StderrCapture err;
  {
    Index ix = t.d.open();
    sql::Conn& c = ix.conn();
    EXPECT_EQ(t.name_of(c, 4), "Budget.DOCX");  // the name that sorts first byte-wise keeps it
    EXPECT_EQ(t.name_of(c, 3), "Budget (conflict copy, same name).docx");
    EXPECT_EQ(text_of(c, "SELECT digest FROM name_key_fold"), fold_digest());
    // Settled as another Mac's change: nothing owed for it, and remote_apply gone again.
    EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM manifest_dirty"), 0);
    EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM remote_apply"), 0);
    EXPECT_GT(int_of(c, "SELECT mtime FROM files WHERE id = 0"), 0);  // the folder's listing changed
    // A third spelling is refused, which shows that the unique index is back in place after the
    // twins were settled.
    EXPECT_NE(failure_of(c, "INSERT INTO files (id, parent, name, size) VALUES (5, 0, 'BUDGET.docx', 1)")
                  .find("files.parent, files.name_key"),
              std::string::npos);
  }
  { Index again = t.d.open(); }
  EXPECT_EQ(err.count("pelkos-core: this macOS folds names differently from the one that keyed this index; re-keyed "
                      "every name (1 twins settled)"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("pelkos-core: \"Budget.docx\" and \"Budget.DOCX\" are one name on a Mac, so \"Budget.docx\" (file 3) "
                      "is now \"Budget (conflict copy, same name).docx\"; nothing was removed"),
            1u)
      << err.text();
}

// The trigger answers a rename to a copy name with a new row 'Loop', which folds like the kept
// 'LOOP'. Separation has to give up with an error instead of running forever.
TEST(Rekey, TwinsThatCannotBeSeparatedRefuseTheOpenAndChangeNothing) {
  TwinDrive t;
  // Every copy name made brings back a twin of the kept name, so separating never ends.
  t.with_twins(
      "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'loop', 1), (4, 0, 'LOOP', 1);"
      "CREATE TRIGGER regrow AFTER UPDATE OF name ON files WHEN new.name LIKE '%(conflict copy,%' "
      "BEGIN INSERT INTO files (parent, name, size) VALUES (new.parent, 'Loop', 1); END;");
  testing::StderrCapture err;
  auto opened = Index::open(t.d.path);
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().display().find("\"/\": name twins kept reappearing; the tree may hold a cycle"),
            std::string::npos)
      << opened.error().display();
  // A raw connection shows what the failed open left behind without starting another one. The
  // renames, the trigger's rows and the new digest share one transaction, so all of them are gone.
  sql::Conn c = t.d.raw();
  EXPECT_EQ(text_of(c, "SELECT group_concat(name, ', ') FROM (SELECT name FROM files WHERE id <> 0 ORDER BY id)"),
            "loop, LOOP");
  EXPECT_EQ(text_of(c, "SELECT digest FROM name_key_fold"), "keyed-elsewhere");
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM remote_apply"), 0);
  // The line is written only after the commit, so a refused open does not report a re-keying.
  EXPECT_EQ(err.count("re-keyed every name"), 0u) << err.text();
}

// With the digest row deleted, the index counts as not current and is keyed again, but there is no
// earlier digest to differ from and so no message.
TEST(Rekey, FirstKeyingIsSilent) {
  Drive d;
  { Index ix = d.open(); }
  {
    sql::Conn c = d.raw();
    exec(c, "DELETE FROM name_key_fold");
  }
  testing::StderrCapture err;
  Index ix = d.open();
  EXPECT_EQ(text_of(ix.conn(), "SELECT digest FROM name_key_fold"), fold_digest());
  EXPECT_EQ(err.count("folds names differently"), 0u);
}

// File 4 keeps its name because its first_seq, 12, is lower than file 3's 40; by byte order alone
// REPORT.TXT would have won. File 3 is labelled with the first eight characters of the device in
// its manifest key, while file 5 has no publication row and gets "same name".
TEST(Twins, FirstInTheFeedKeepsTheNameAndOthersAreLabelled) {
  TwinDrive t;
  t.with_twins(
      "INSERT INTO files (id, parent, name, size, public_id) VALUES (3, 0, 'Report.txt', 1, 'p3'), "
      "(4, 0, 'report.txt', 1, 'p4'), (5, 0, 'REPORT.TXT', 1, 'p5');"
      "INSERT INTO publication (public_id, version, kind, manifest_key, first_seq) VALUES "
      "('p3', 2, 'live', 'd/drive/0123456789abcdef/m/p3', 40), ('p4', 1, 'live', 'd/drive/fedcba98/m/p4', 12);");
  testing::StderrCapture err;
  Index ix = t.d.open();
  sql::Conn& c = ix.conn();
  EXPECT_EQ(t.name_of(c, 4), "report.txt");
  EXPECT_EQ(t.name_of(c, 3), "Report (conflict copy, Mac 01234567).txt");
  EXPECT_EQ(t.name_of(c, 5), "REPORT (conflict copy, same name).TXT");
  EXPECT_EQ(err.count("(3 twins settled)") + err.count("(2 twins settled)"), 1u) << err.text();
  // Three names collide and one is kept, so two are settled.
  EXPECT_EQ(err.count("(2 twins settled)"), 1u);
}

// Combines a merge of two folders with a clash inside the merged one, plus a folder and a file
// that share a name.
TEST(Twins, FolderTwinsMergeAndTheirChildrenAreSettledInside) {
  TwinDrive t;
  t.with_twins(
      "INSERT INTO files (id, parent, name, dir, size, public_id) VALUES (3, 0, 'Photos', 1, 0, 'f3'), "
      "(4, 0, 'photos', 1, 0, 'f4');"
      "INSERT INTO files (id, parent, name, size) VALUES (5, 3, 'a.jpg', 1), (6, 4, 'A.JPG', 1), (7, 4, 'b.jpg', 1);"
      "INSERT INTO files (id, parent, name, dir, size) VALUES (8, 0, 'notes', 1, 0), (9, 0, 'Notes', 0, 4);");
  Index ix = t.d.open();
  sql::Conn& c = ix.conn();
  // Photos wins (sorts first); its twin's children move in, the colliding pair settled inside.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE parent = 3 AND displaced IS NULL"), 3);
  // After the move, a.jpg and A.JPG are siblings. The capital A sorts first, so file 6 keeps its
  // name and file 5, which was in the winning folder all along, is the one renamed.
  EXPECT_EQ(t.name_of(c, 6), "A.JPG");
  EXPECT_EQ(t.name_of(c, 5), "a (conflict copy, same name).jpg");
  EXPECT_EQ(int_of(c, "SELECT displaced IS NOT NULL FROM files WHERE id = 4"), 1);
  // The emptied folder is not deleted: it stays as a displaced row, retained under its old path,
  // and the alias leads from its public_id f4 to the winner's f3.
  EXPECT_EQ(text_of(c, "SELECT actor || ' ' || reason || ' ' || path FROM retained WHERE id = 4"), "merged 1 /photos");
  EXPECT_EQ(text_of(c, "SELECT canonical_public_id || ' ' || mine FROM folder_alias WHERE loser_public_id = 'f4'"), "f3 0");
  // A folder and a file are never merged: the loser takes a copy name.
  EXPECT_EQ(t.name_of(c, 9), "Notes");
  EXPECT_EQ(t.name_of(c, 8), "notes (conflict copy, same name)");
}

// The label is trimmed, and a blank one becomes "unknown Mac". A leading dot does not start an
// extension, and a very long ending counts as part of the stem. In the last case " (conflict copy,
// x).txt" takes 23 bytes, so the stem is cut from 250 to 232 to stay within 255.
TEST(ConflictNames, StemExtensionAndLabelRules) {
  Drive d;
  Index ix = d.open();
  sql::Conn& c = ix.conn();
  struct Case {
    std::string name;
    std::string label;
    std::string expected;
  } cases[] = {
      {"a.txt", "  Mac 1  ", "a (conflict copy, Mac 1).txt"},
      {".profile", "x", ".profile (conflict copy, x)"},
      {"archive.averyveryverylongext", "x", "archive.averyveryverylongext (conflict copy, x)"},
      {"a.txt", "   ", "a (conflict copy, unknown Mac).txt"},
      {std::string(250, 'n') + ".txt", "x", std::string(255 - 23, 'n') + " (conflict copy, x).txt"},
  };
  for (const Case& k : cases) {
    auto got = conflict::copy_name(k.name, k.label, c, 0);
    ASSERT_TRUE(got.has_value()) << k.name;
    EXPECT_EQ(*got, k.expected);
    EXPECT_LE(got->size(), 255u);
  }
  exec(c, "INSERT INTO files (id, parent, name, size) VALUES (3, 0, 'a (conflict copy, x).txt', 1), "
          "(4, 0, 'A (CONFLICT COPY, X, 2).TXT', 1)");
  // Taken names are compared by folded key, so the capitalised "X, 2" row blocks number 2 as well
  // and the next free number is 3.
  EXPECT_EQ(conflict::copy_name("a.txt", "x", c, 0).value_or(""), "a (conflict copy, x, 3).txt");
  // The device is the third part of a key shaped like d/drive/dev1/m/p; the other two shapes give
  // no device.
  EXPECT_EQ(adopt::key_device("d/drive/dev1/m/p").value_or("-"), "dev1");
  EXPECT_EQ(adopt::key_device("dev1/x/p").value_or("-"), "-");
  EXPECT_EQ(adopt::key_device("m/p").value_or("-"), "-");
}

}  // namespace
}  // namespace pelk::names
