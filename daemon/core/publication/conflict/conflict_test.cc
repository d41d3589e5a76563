/*
 * Pins the names given to conflict copies and the tally kept of them. Labels and names go through
 * clean_label and candidate directly, with no database, to fix the byte limits and the treatment
 * of malformed text. The search for a free name and the tally run on an index opened through
 * Drive, and the search test fills its folder with plain SQL.
 */
#include <gtest/gtest.h>

#include "daemon/core/publication/conflict/copy_name.h"
#include "daemon/core/index/test_support.h"

namespace pelk::conflict {
namespace {

using index::test::Drive;
using index::test::exec;

// The extension counts its dot: "a." and 16 x's have a 17-byte tail, one over the limit of 16, so
// the whole name is stem. A dot in first place, as in ".hidden", starts no extension either.
TEST(ConflictNames, CandidatesSplitTheExtensionCleanTheLabelAndStayWithin255Bytes) {
  const std::string studio = "Studio Mac, 2026-01-02 10.11.12";
  struct Case {
    std::string name, label;
    int n;
    std::string want;
  } cases[] = {
      {"Report.docx", studio, 1, "Report (conflict copy, " + studio + ").docx"},
      {"Report.docx", studio, 2, "Report (conflict copy, " + studio + ", 2).docx"},
      {"archive.tar.gz", "m", 1, "archive.tar (conflict copy, m).gz"},
      {".hidden", "m", 1, ".hidden (conflict copy, m)"},
      {"a." + std::string(16, 'x'), "m", 1, "a." + std::string(16, 'x') + " (conflict copy, m)"},  // 17-byte tail
      {"a.txt", "one:two/three", 1, "a (conflict copy, one-two-three).txt"},
      {"a.txt", "   ", 1, "a (conflict copy, unknown Mac).txt"},
      {"a.txt", " \t ", 1, "a (conflict copy, -).txt"},  // a control character is replaced before the trim
      {"a.txt", std::string(70, 'L'), 1, "a (conflict copy, " + std::string(64, 'L') + ").txt"},
      // A two-byte character across byte 64 is dropped whole.
      {"a.txt", std::string(63, 'L') + "\xC3\xA9", 1, "a (conflict copy, " + std::string(63, 'L') + ").txt"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(candidate(k.name, kConflictMarker, clean_label(k.label), k.n), k.want) << k.name << " / " << k.label;
  }
  // A long stem is shortened, never the suffix; a multi-byte character at the cut goes whole.
  std::string stem(240, 's');
  stem += "\xE2\x82\xAC\xE2\x82\xAC";  // two three-byte characters
  std::string got = candidate(stem + ".txt", kConflictMarker, "m", 1);
  EXPECT_LE(got.size(), 255u);
  EXPECT_TRUE(got.ends_with(" (conflict copy, m).txt"));
  std::string kept = got.substr(0, got.size() - std::string(" (conflict copy, m).txt").size());
  EXPECT_TRUE(stem.starts_with(kept));
  EXPECT_NE(static_cast<unsigned char>(kept.back()) & 0xC0, 0x80u);
}

// Each malformed byte costs one "-": the scan moves on by a single byte after it, so "\xC3(" keeps
// its bracket and a three-byte surrogate becomes three dashes.
TEST(ConflictNames, LabelsFromOtherMacsAreCleanedToSafeTextWithin64Bytes) {
  // One byte short of the label limit, so a character put after it lands on or across the cut.
  const std::string l63(63, 'L');
  struct Case {
    const char* what;
    std::string label, clean;
  } cases[] = {
      {"plain", "Studio Mac, 2026-01-02 10.11.12", "Studio Mac, 2026-01-02 10.11.12"},
      {"name-breaking characters", "a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j"},
      {"C0 controls and DEL", std::string("a\x01" "b\x1f\x7f") + std::string(1, '\0') + "c", "a-b---c"},
      {"C1 controls as two-byte UTF-8", "a\xC2\x80" "b\xC2\x9F", "a-b-"},
      {"just past C1", "a\xC2\xA0" "b\xC2\xA9", "a\xC2\xA0" "b\xC2\xA9"},
      {"a control replaced before the trim", "\tMac\n", "-Mac-"},
      {"Unicode white space trimmed", "\xE3\x80\x80 Studio\xC2\xA0\xE2\x80\x83", "Studio"},
      {"a stray continuation byte", "ab\x80" "cd", "ab-cd"},
      {"a lead byte without its continuation", "ab\xC3(", "ab-("},
      {"a truncated three-byte character at the end", "ab\xE2\x82", "ab--"},
      {"an overlong slash", "a\xC0\xAF" "b", "a--b"},
      {"an encoded surrogate", "a\xED\xA0\x80" "b", "a---b"},
      {"a byte no UTF-8 uses", "\xFFMac", "-Mac"},
      {"70 ASCII bytes", std::string(70, 'L'), std::string(64, 'L')},
      {"a two-byte character across byte 64", l63 + "\xC3\xA9", l63},
      {"a three-byte character across byte 64", std::string(62, 'L') + "\xE2\x82\xAC", std::string(62, 'L')},
      {"a four-byte character ending at byte 64", std::string(60, 'L') + "\xF0\x9F\x98\x80x",
       std::string(60, 'L') + "\xF0\x9F\x98\x80"},
      {"white space at the cut trimmed again", l63 + " tail", l63},
      {"empty", "", "unknown Mac"},
      {"white space only", " \xE3\x80\x80 ", "unknown Mac"},
  };
  for (const Case& k : cases) EXPECT_EQ(clean_label(k.label), k.clean) << k.what;
  // Whatever the label, the name it goes into stays within 255 bytes.
  std::string worst = candidate(std::string(250, 'n') + ".sixteen-bytes", kConflictMarker,
                                clean_label(std::string(100, '\xFF')), 999);
  // 100 bad bytes become 100 dashes, cut to 64. The suffix is then 17 + 64 + 5 + 1 + 14 = 101
  // bytes, which leaves room for 154 of the 250 stem bytes and makes a name of exactly 255.
  EXPECT_LE(worst.size(), 255u);
  EXPECT_TRUE(worst.ends_with(" (conflict copy, " + std::string(64, '-') + ", 999).sixteen-bytes")) << worst;
}

// Tries 1 to 998 are taken in folder 5, so the search must run to its last number before it finds
// a free name.
TEST(ConflictNames, TheFirstFreeNameWinsAndAFullFolderGetsNone) {
  Drive d;
  auto ix = d.open();
  auto& c = ix.conn();
  exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (5, 0, 'box', 1, 0)");
  // One transaction around the 998 inserts spares a commit for each.
  exec(c, "BEGIN");
  for (int n = 1; n <= 998; ++n) {
    // Ids run from 101 to 1098, clear of the folder's 5 and the 2000 used below.
    exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (" + std::to_string(100 + n) + ", 5, '" +
                candidate("r.txt", kConflictMarker, "m", n) + "', 0, 0)");
  }
  exec(c, "COMMIT");
  EXPECT_EQ(copy_name("r.txt", "m", c, 5), candidate("r.txt", kConflictMarker, "m", 999));
  // Taken names are compared folded: an upper-case twin of try 999 takes it too.
  exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (2000, 5, 'R (CONFLICT COPY, M, 999).TXT', 0, 0)");
  // With try 999 gone too there is no try 1000: the caller gets nothing rather than a name already
  // in use.
  EXPECT_EQ(copy_name("r.txt", "m", c, 5), std::nullopt);
}

TEST(ConflictTally, CountsCopiesAndKeepsTheLatestNames) {
  Drive d;
  auto ix = d.open();
  auto& c = ix.conn();
  EXPECT_EQ(stats(c).value(), (Stats{0, "", ""}));
  ASSERT_TRUE(minted(c, "a.txt", "a (conflict copy, m).txt").ok());
  ASSERT_TRUE(minted(c, "b.txt", "b (conflict copy, m).txt").ok());
  // The second call updates the row the first one inserted: the count adds up, while the names are
  // replaced as a pair.
  EXPECT_EQ(stats(c).value(), (Stats{2, "b.txt", "b (conflict copy, m).txt"}));
}

}  // namespace
}  // namespace pelk::conflict
