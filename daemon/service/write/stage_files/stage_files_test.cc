/*
 * Checks the parsers, the text builders and owes() against literal texts, so a change in the
 * format or in an error's wording shows up here. The intent and note tests work on strings alone;
 * the last group writes files into a temporary folder and asks owes() about them. v2() supplies a
 * sound format 2 opening, so most cases spell out only the lines they are about. Builder output is
 * also fed back through the parsers, which ties the two sides together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "daemon/service/write/stage_files/intent.h"
#include "daemon/service/write/stage_files/intent_text.h"
#include "daemon/service/write/stage_files/kept_note.h"
#include "daemon/service/write/stage_files/note.h"
#include "daemon/service/write/stage_files/owes.h"
#include "testing/temp_dir.h"

namespace pelk::service::stage_files {
namespace {

// 26 characters, all from the drive id alphabet. The refused ids below are made from it by
// dropping the last character, or by replacing it with an upper-case W or with an i, which the
// alphabet leaves out.
constexpr std::string_view kDrive = "01jf7qx3m9c4t8v2k6h5n0p1rw";

// A format 2 intent whose lines after the head are `body`.
std::string v2(std::string_view body) { return "pelk-landing 2\ndrive " + std::string(kDrive) + "\n" + std::string(body); }

// Whole strings are compared, so both the order of the checks and their wording are pinned.
TEST(IntentTest, EveryMalformedFormIsRefusedWithTheWordsOfItsFirstFault) {
  // A sound ending, so that in the cases using it the fault lies in the lines before it.
  const std::string tail = "version 7\nparent 3\nname 616263\n";
  struct Case {
    std::string text;
    std::string words;
  };
  // In "id \n" the value is empty, so its message begins with the colon; in "id  42" the second
  // space stays in the value. 18446744073709551616 is one more than a uint64_t can hold. "c328" is
  // sound hex, but in UTF-8 0xc3 needs a continuation byte after it and 0x28 is not one.
  const std::vector<Case> cases = {
      {"", "its intent is not one this adapter writes"},
      {"pelk-landing 3\nid 1\n", "its intent is not one this adapter writes"},
      {"pelk-landing 2 \ndrive x\n", "its intent is not one this adapter writes"},
      {"pelk-landing 2\nid 42\n" + tail, "its intent has no drive"},
      {"pelk-landing 2\ndrive 01jf7qx3m9c4t8v2k6h5n0p1r\nid 42\n" + tail,
       "its intent names \"01jf7qx3m9c4t8v2k6h5n0p1r\", which is not a drive id"},
      {"pelk-landing 2\ndrive 01jf7qx3m9c4t8v2k6h5n0p1rW\nid 42\n" + tail,
       "its intent names \"01jf7qx3m9c4t8v2k6h5n0p1rW\", which is not a drive id"},
      {"pelk-landing 2\ndrive 01jf7qx3m9c4t8v2k6h5n0p1ri\nid 42\n" + tail,
       "its intent names \"01jf7qx3m9c4t8v2k6h5n0p1ri\", which is not a drive id"},
      {"pelk-landing 2\ndrive \"a\tb\"\nid 42\n" + tail, "its intent names \"\\\"a\\tb\\\"\", which is not a drive id"},
      {v2(""), "its intent has no id"},
      {v2("idx 42\n" + tail), "its intent has no id"},
      {v2("id\n" + tail), "its intent has no id"},
      {v2("id -1\n" + tail), "-1: invalid digit found in string"},
      {v2("id \n" + tail), ": cannot parse integer from empty string"},
      {v2("id +\n" + tail), "+: invalid digit found in string"},
      {v2("id 18446744073709551616\n" + tail), "18446744073709551616: number too large to fit in target type"},
      {v2("id  42\n" + tail), " 42: invalid digit found in string"},
      {v2("id 42\nversion 0x7\nparent 3\nname 61\n"), "0x7: invalid digit found in string"},
      {v2("id 42\nversion 7\n"), "its intent has no parent"},
      {v2("id 42\nversion 7\nparent 3\n"), "its intent has no name"},
      {v2("id 42\nversion 7\nparent 3\nname 61626\n"), "its intent's name is not hex"},
      {v2("id 42\nversion 7\nparent 3\nname 6g\n"), "its intent's name is not hex"},
      {v2("id 42\nversion 7\nparent 3\nname ++\n"), "its intent's name is not hex"},
      // A sign is not a digit of a name's pair, though the number reader takes it before one.
      {v2("id 42\nversion 7\nparent 3\nname 61+6\n"), "its intent's name is not hex"},
      // Keys out of their order: the first key out of place is the one missing.
      {v2("version 7\nid 42\nparent 3\nname 61\n"), "its intent has no id"},
      {v2("id 42\nparent 3\nversion 7\nname 61\n"), "its intent has no version"},
      {v2("id 42\nversion 7\nparent 3\nname c328\n"), "its intent's name is not UTF-8"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_intent(c.text);
    // Stops the test here if the parse succeeded, since error() below is meant for a failed one.
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.words) << c.text;
  }
}

// Besides the mount's own form, this covers looser forms the reader takes: a leading "+",
// upper-case hex digits in the session id, and "\r\n" line ends.
TEST(IntentTest, WellFormedIntentsReadAsWritten) {
  struct Case {
    std::string text;
    std::optional<std::string> drive;
    uint64_t id;
    std::string name;
    std::optional<StagedSession> session;
    bool unknown;
  };
  const std::string drive(kDrive);
  // The last case has two spaces in its session line, so the byte count does not parse and the
  // session is absent, yet the intent is accepted. Its name is empty, and its "unknown" counts
  // although a foreign line stands before it. The format 1 case uses the largest uint64_t as its
  // id.
  const std::vector<Case> cases = {
      {v2("id 42\nversion 7\nparent 3\nname 616263\nsession 1A2b 4096\n"), drive, 42, "abc", StagedSession{0x1a2b, 4096},
       false},
      // Lines ending in "\r\n" read as lines ending in "\n"; the last line needs no newline.
      {"pelk-landing 2\r\ndrive " + drive + "\r\nid +42\r\nversion 7\r\nparent 3\r\nname 616263\r\nsession +ff 0", drive,
       42, "abc", StagedSession{0xff, 0}, false},
      // A format 1 intent names no drive; a session line that does not parse is simply absent.
      {"pelk-landing 1\nid 18446744073709551615\nversion 7\nparent 3\nname 61\nsession zz 1\n", std::nullopt,
       18446744073709551615u, "a", std::nullopt, false},
      {v2("id 5\nversion 7\nparent 3\nname \nsession 1a2b  4096\nwhatever\nunknown\n"), drive, 5, "", std::nullopt, true},
  };
  for (const Case& c : cases) {
    auto parsed = parse_intent(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->drive, c.drive) << c.text;
    EXPECT_EQ(parsed->id, c.id) << c.text;
    // Version 7 and parent 3 are the same in each case, so they are not fields of the table.
    EXPECT_EQ(parsed->version, 7u) << c.text;
    EXPECT_EQ(parsed->parent, 3u) << c.text;
    EXPECT_EQ(parsed->name, c.name) << c.text;
    EXPECT_EQ(parsed->session, c.session) << c.text;
    EXPECT_EQ(parsed->unknown, c.unknown) << c.text;
  }
}

TEST(NoteTest, EachKindOfNoteIsReadFromItsFirstLines) {
  // The name holds the parent marker itself. The search from the end splits at the second one and
  // reads parent 4; a search from the front would leave "9) b (parent id 4" as the number and
  // refuse the note.
  Note legacy = parse_note(
      "save for a (parent id 9) b (parent id 4, file id 42, base content version 3)\n" + std::string(kUnknownOutcome) +
      "\n");
  ASSERT_TRUE(std::holds_alternative<Legacy>(legacy));
  const Legacy& save = std::get<Legacy>(legacy);
  EXPECT_EQ(save.name, "a (parent id 9) b");
  EXPECT_EQ(save.parent, 4u);
  EXPECT_EQ(save.file, 42u);
  EXPECT_EQ(save.base_version, 3u);
  EXPECT_TRUE(save.unknown);

  struct KeptCase {
    std::string text;
    std::optional<uint64_t> file;
  };
  // The second line never changes the kind. The id runs up to a comma or the end of the line;
  // another key, or a number such as "x7", only leaves it absent.
  for (const KeptCase& c : std::vector<KeptCase>{{"kept for you: report.docx\nfile id 77, kept since Monday\n", 77},
                                                 {"kept for you: report.docx\nfile id 77", 77},
                                                 {"kept for you: report.docx\n", std::nullopt},
                                                 {"kept for you: report.docx\nfile 7\n", std::nullopt},
                                                 {"kept for you: report.docx\nfile id x7, 3 bytes\n", std::nullopt}}) {
    Note kept = parse_note(c.text);
    // std::get throws when the variant holds another kind, so the kind is asserted first.
    ASSERT_TRUE(std::holds_alternative<Kept>(kept)) << c.text;
    EXPECT_EQ(std::get<Kept>(kept).name, "report.docx") << c.text;
    EXPECT_EQ(std::get<Kept>(kept).file, c.file) << c.text;
  }

  Note parked = parse_note(v2("id 42\nversion 7\nparent 3\nname 61\n\nunknown\n"));
  ASSERT_TRUE(std::holds_alternative<Parked>(parked));
  EXPECT_EQ(std::get<Parked>(parked).intent.id, 42u);
  EXPECT_FALSE(std::get<Parked>(parked).intent.unknown);  // the intent ends at the first empty line

  // In turn: no closing bracket, no parent marker, file and base in the wrong order, an intent
  // without its name, foreign words, and an empty text. The fourth has a legacy line in its free
  // text, which must not rescue it, because the first line alone picks the kind.
  for (const std::string& torn : std::vector<std::string>{
           "save for a (parent id 4, file id 42, base content version 3", "save for a (file id 42)",
                           "save for a (parent id 4, base content version 3, file id 42)",
                           // A parked note whose head does not read as an intent.
                           v2("id 42\nversion 7\nparent 3\n\nsave for a (parent id 3, file id 42, base content version 7)\n"),
                           "a note someone else wrote", ""}) {
    EXPECT_TRUE(std::holds_alternative<Unrecognised>(parse_note(torn))) << torn;
  }
}

// Compares the builders with literal text as well as with the parsers, so a change made alike on
// both sides would still fail.
TEST(WrittenTextTest, WhatTheMountWritesReadsBackAsWritten) {
  const std::string head = intent_head(kDrive, 42, 7, 3, "a.b");
  EXPECT_EQ(head, v2("id 42\nversion 7\nparent 3\nname 612e62\n"));
  // An empty name keeps the space after "name"; without it keyed() would find no value and the
  // intent would be refused.
  EXPECT_EQ(intent_head(kDrive, 1, 2, 3, ""), v2("id 1\nversion 2\nparent 3\nname \n"));

  auto intent = parse_intent(head + session_line(0xABCDEF0123, 4096) + std::string(kUnknownLine));
  ASSERT_TRUE(intent.ok()) << intent.error();
  EXPECT_EQ(intent->name, "a.b");
  EXPECT_EQ(intent->session, (StagedSession{0xABCDEF0123, 4096}));
  EXPECT_TRUE(intent->unknown);
  // The id needs more than 32 bits, so a narrower conversion would lose digits. The writer gives
  // lower case, though the reader takes either.
  EXPECT_EQ(session_line(0xABCDEF0123, 4096), "session abcdef0123 4096\n");

  // A parked note: the head, the unknown line when the outcome is unknown, a blank line, free text.
  for (bool unknown : {false, true}) {
    // The name has a two-byte UTF-8 character, so bytes above 0x7f go through the hex digits and
    // back.
    const std::string note = parked_note(kDrive, 42, 7, 3, "b\xc3\xa4r", unknown, "save for b\xc3\xa4r\n");
    EXPECT_EQ(note, intent_head(kDrive, 42, 7, 3, "b\xc3\xa4r") + (unknown ? "unknown\n" : "") + "\nsave for b\xc3\xa4r\n");
    Note read = parse_note(note);
    ASSERT_TRUE(std::holds_alternative<Parked>(read));
    EXPECT_EQ(std::get<Parked>(read).intent.name, "b\xc3\xa4r");
    EXPECT_EQ(std::get<Parked>(read).intent.unknown, unknown);
  }

  // A kept note keeps its name on its one line, whatever control characters it held.
  const std::string kept = kept_note("a\nb\tc\x7f\xc2\x85" "d\xc3\xa9", 77, 1234, "It had nowhere to land.\n");
  // The newline, the tab, 0x7f and the pair c2 85 each become one space, which is why two follow
  // the c; c3 a9 is a printable letter and stays. The literal above is split after \x85 because
  // the d would otherwise be read as part of that hex escape.
  EXPECT_EQ(kept,
            "kept for you: a b c  d\xc3\xa9\nfile id 77, 1234 bytes\nIt had nowhere to land.\nOpen the copy beside this "
            "note to see what it is. Copy it back onto a drive if you need it; otherwise\nmove both to the Trash.\n");
  Note read = parse_note(kept);
  ASSERT_TRUE(std::holds_alternative<Kept>(read));
  EXPECT_EQ(std::get<Kept>(read).file, 77u);
  EXPECT_EQ(std::get<Kept>(read).name, "a b c  d\xc3\xa9");
}

// A staging folder with files written into it by hand.
class OwesTest : public ::testing::Test {
 protected:
  // Binary mode writes the bytes as given. The stream is a temporary that closes at the end of its
  // statement, so the file is complete before owes() reads it.
  std::string put(const std::string& name, std::string_view text) {
    const std::string path = dir.join(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  testing::TempDir dir;
};

// The files expected to owe nothing are asked about the very item their text names, so a false
// there comes from the state or kind of the file and not from a different number.
TEST_F(OwesTest, IntentsAndNotesOfParkedSavesOweTheirItem) {
  // Differs from kDrive in its last character only, so a false for it rests on the comparison of
  // drives.
  const std::string other = "01jf7qx3m9c4t8v2k6h5n0p1rx";
  const std::string v1 = put("one.land", "pelk-landing 1\nid 42\nversion 7\nparent 3\nname 61\n");
  const std::string mine = put("two.land", v2("id 43\nversion 7\nparent 3\nname 61\n"));
  const std::string torn = put("torn.land", v2("id 44\nversion 7\n"));
  // 0xff occurs nowhere in UTF-8. The intent above it is complete and parse_intent would ignore
  // the extra line, so this tests the check of the whole file in owes().
  const std::string bytes = put("bytes.land", "pelk-landing 1\nid 45\nversion 7\nparent 3\nname 61\n\xff\n");
  const std::string parked = put("p.txt", "save for a (parent id 4, file id 46, base content version 3)\n");
  // What the copy holds does not matter; only its presence is looked at.
  put("p.part", "scratch");
  const std::string embedded = put("e.txt", v2("id 47\nversion 7\nparent 3\nname 61\n\nmore words\n"));
  put("e.part", "scratch");
  const std::string kept = put("k.txt", "kept for you: a\nfile id 48\n");
  put("k.part", "scratch");
  // No "o.part" is written, so this note holds nothing although it reads well.
  const std::string orphan = put("o.txt", "save for a (parent id 4, file id 49, base content version 3)\n");
  // A sound intent under the wrong extension: the extension is judged before the content.
  const std::string other_kind = put("one.part", "pelk-landing 1\nid 42\nversion 7\nparent 3\nname 61\n");

  struct Case {
    std::string path;
    uint64_t item;
    std::string drive;
    bool owes;
  };
  // The format 1 intent and the legacy note answer true for the other drive too, while the format
  // 2 intent and the parked note made from one answer only for their own. "gone.land" is never
  // written, so reading it fails.
  const std::vector<Case> cases = {
      {v1, 42, std::string(kDrive), true},         {v1, 42, other, true},
      {v1, 41, std::string(kDrive), false},        {mine, 43, std::string(kDrive), true},
      {mine, 43, other, false},                    {torn, 44, std::string(kDrive), false},
      {bytes, 45, std::string(kDrive), false},     {parked, 46, other, true},
      {parked, 45, std::string(kDrive), false},    {embedded, 47, std::string(kDrive), true},
      {embedded, 47, other, false},                {kept, 48, std::string(kDrive), false},
      {orphan, 49, std::string(kDrive), false},    {other_kind, 42, std::string(kDrive), false},
      {dir.join("gone.land"), 42, std::string(kDrive), false},
  };
  for (const Case& c : cases) EXPECT_EQ(owes(c.path, c.item, c.drive), c.owes) << c.path << " " << c.item;

  // A parked copy taken back stops holding its item.
  std::filesystem::remove(dir.join("p.part"));
  // The same note owed item 46 in the table; the copy is looked for on each call, so its removal
  // counts at once.
  EXPECT_FALSE(owes(parked, 46, std::string(kDrive)));
}

}  // namespace
}  // namespace pelk::service::stage_files
