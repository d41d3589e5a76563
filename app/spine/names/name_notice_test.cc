// The names to fix as the daemon's writer lays them out, the `name-refusals` lines as the SMB
// server writes them, and the notice of a burst of refused names on a clock the test sets.
#include "app/spine/names/name_notice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/spine/names/names_to_fix.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::app {
namespace {

// Lays out a reply: the total, the count, then for each record two 64-bit numbers, a flag byte, a
// name and a path. The total is separate from the count so that a reply can state more names than
// it carries, as 250 and 200 do.
Bytes namesReply(uint32_t total, uint32_t count) {
  Bytes out;
  wire::put_u32(out, total);
  wire::put_u32(out, count);
  for (uint32_t i = 0; i < count; ++i) {
    wire::put_u64(out, 100 + i);
    wire::put_u64(out, 1);
    wire::put_u8(out, i % 2 ? 2 : 0);  // any nonzero flag is a folder
    wire::put_text(out, "a:b " + std::to_string(i));
    wire::put_text(out, "/a:b " + std::to_string(i));
  }
  return out;
}

TEST(NamesToFix, DecodesTheDaemonsCutListAndRefusesAShortOne) {
  auto list = NamesToFix::decode(namesReply(250, 200));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->total, 250u);
  ASSERT_EQ(list->items.size(), 200u);
  // Record 1 carries 100 + 1 as its first number, and its flag byte 2 decodes to true.
  EXPECT_EQ(list->items[1], (NameToFix{101, 1, true, "a:b 1", "/a:b 1"}));
  EXPECT_FALSE(list->items[0].isFolder);

  Bytes two = namesReply(2, 2);
  // Each shorter prefix is refused, from the empty body to one that ends exactly after the first
  // record, because the count still promises two.
  for (size_t cut = 0; cut < two.size(); ++cut) {
    EXPECT_FALSE(NamesToFix::decode(BodyView(two).first(cut))) << cut;
  }
  two.push_back(0xFF);  // what follows the last record is not read
  EXPECT_EQ(NamesToFix::decode(two)->items.size(), 2u);
  EXPECT_EQ(NamesToFix::decode(namesReply(0, 0)), (NamesToFix{0, {}}));
  // Ill-formed UTF-8 is repaired, not refused.
  Bytes bad;
  wire::put_u32(bad, 1);
  wire::put_u32(bad, 1);
  wire::put_u64(bad, 5);
  wire::put_u64(bad, 1);
  wire::put_u8(bad, 0);
  wire::put_text(bad, "\xFF");
  wire::put_text(bad, "/x");
  auto repaired = NamesToFix::decode(bad);
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->items[0].name, "\uFFFD");
}

TEST(NameRefusalLines, TakesThreeFieldsAndSkipsTheRest) {
  const std::string text =
      "1700000000000\tWork\treport:final\n"
      "12x\tWork\tbad stamp\n"
      "1700000000001\ttwo fields\n"
      "\n"
      "+1700000000002\tWork\ttab\tin name\n"
      "9223372036854775807\tWork\tlargest signed\n"
      "9223372036854775808\tWork\tabove the signed range\n"
      "18446744073709551616\tWork\tabove 64 bits\n"
      "\tWork\tno stamp\n"
      "1700000000003\t\t";
  // Four lines come through. The leading "+" is accepted, the third tab stays inside its name, and
  // the last line needs no line feed; its empty drive and name still count as fields.
  const NameRefusalLines lines = parseNameRefusals(text);
  const std::vector<NameRefusal> want = {{1700000000000, "Work", "report:final"},
                                         {1700000000002, "Work", "tab\tin name"},
                                         {9223372036854775807ull, "Work", "largest signed"},
                                         {1700000000003, "", ""}};
  EXPECT_EQ(lines.refusals, want);
  // Only the stamp one above the signed maximum is listed. The one above 64 bits does not parse at
  // all, so there is no number to list.
  EXPECT_EQ(lines.beyondRange, std::vector<uint64_t>{9223372036854775808ull});
  // A file that is not UTF-8 holds nothing the notifier can take.
  EXPECT_TRUE(parseNameRefusals("1\tWork\t\xFF\n").refusals.empty());
  EXPECT_TRUE(parseNameRefusals("").refusals.empty());
}

constexpr int64_t kNow = 1'700'000'100'000;

// Takes a signed stamp so that tests can reckon from kNow; the result must not be negative, since
// it is stored unsigned.
NameRefusal refused(int64_t at, std::string name, std::string drive = "Work") {
  return {static_cast<uint64_t>(at), std::move(drive), std::move(name)};
}

TEST(NameNoticeDue, AFirstLookTakesOnlyTheLastMinute) {
  NameNotice::State state;
  const std::vector<NameRefusal> file = {refused(kNow - 60'001, "old:one"), refused(kNow - 60'000, "edge:one"),
                                         refused(kNow - 59'999, "new:one")};
  // The unset state starts at kNow - 60000, and only stamps strictly newer are taken, so the edge
  // refusal is left out. The remaining one is already 59999 ms old, well past the 2 seconds, and
  // is told at once.
  auto told = NameNotice::due(state, file, kNow);
  ASSERT_TRUE(told);
  EXPECT_EQ(*told, std::vector<NameRefusal>{file[2]});
  EXPECT_EQ(state.seen, kNow - 59'999);
  EXPECT_TRUE(state.pending.empty());
  // Taken once: the same file again tells nothing.
  EXPECT_FALSE(NameNotice::due(state, file, kNow + 5000));

  // The two sides of the first-look rule meet here: 60001 is below the limit and gives 1, while
  // 60002 gives 60002 - 60000 = 2. With no refusals the mark stays at that start.
  NameNotice::State early;
  NameNotice::due(early, {}, 60'001);
  EXPECT_EQ(early.seen, 1);
  NameNotice::State later;
  NameNotice::due(later, {}, 60'002);
  EXPECT_EQ(later.seen, 2);
}

TEST(NameNoticeDue, ABurstIsToldOnceItSettlesOrAfterTenSeconds) {
  // A mark already set keeps the first-look rule out of this test.
  NameNotice::State state{kNow - 100'000, {}};
  const std::vector<NameRefusal> two = {refused(kNow, "a:b"), refused(kNow + 1000, "c:d")};
  EXPECT_FALSE(NameNotice::due(state, two, kNow + 1000));
  EXPECT_FALSE(NameNotice::due(state, two, kNow + 2999));  // 1999 ms after the second
  // Now the second refusal is exactly 2000 ms old, which counts as settled though the first is
  // only 3000 ms old.
  auto told = NameNotice::due(state, two, kNow + 3000);
  ASSERT_TRUE(told);
  EXPECT_EQ(*told, two);

  // One refusal a second never settles; it is told 10 s after its first.
  NameNotice::State stream{kNow - 100'000, {}};
  std::vector<NameRefusal> file;
  for (int s = 0; s <= 10; ++s) {
    file.push_back(refused(kNow + s * 1000, "n:" + std::to_string(s)));
    // The whole file is passed each time, and the mark skips what was taken before, so each
    // refusal is pending once. At s = 9 the first is 9000 ms old and the newest 0 ms; at s = 10
    // the first reaches 10000 ms and all 11 are told together.
    auto got = NameNotice::due(stream, file, kNow + s * 1000);
    if (s < 10) {
      EXPECT_FALSE(got) << s;
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(got->size(), 11u);
    }
  }
}

TEST(NameNoticeDue, RepeatsOfOneDriveAndNameAreToldOnce) {
  NameNotice::State state{kNow - 100'000, {}};
  const std::vector<NameRefusal> file = {refused(kNow, "a:b"), refused(kNow + 1, "a:b"),
                                         refused(kNow + 2, "a:b", "Design"), refused(kNow + 3, "a:b")};
  auto told = NameNotice::due(state, file, kNow + 5000);
  ASSERT_TRUE(told);
  // Entries 1 and 3 repeat the drive and name of entry 0, whose earlier stamp is the one kept. The
  // same name on "Design" is another file and stays.
  EXPECT_EQ(*told, (std::vector<NameRefusal>{file[0], file[2]}));
  EXPECT_TRUE(NameNotice::body(*told).starts_with("PELK DRIVE didn\u2019t save 2 files")) << NameNotice::body(*told);
}

TEST(NameNoticeBody, OneTwoThreeAndFourNames) {
  const std::string tail = ". Rename them and save again. Your other files weren\u2019t touched.";
  // The first literal is split because a hex escape takes in every hex digit after it, and "b" is
  // one. Its three bytes are a single private-use character, which the notice shows as a colon.
  const std::vector<NameRefusal> four = {refused(1, "a\xEF\x80\xA2" "b"), refused(2, "con"), refused(3, "notes."),
                                         refused(4, "x\x01y")};
  EXPECT_EQ(NameNotice::body({four[0]}),
            "PELK DRIVE didn\u2019t save \u201Ca:b\u201D: \u201C:\u201D can\u2019t be used in file names because "
            "Windows can\u2019t open them. Rename it and save again. Your other files weren\u2019t touched.");
  // The control character itself is not quoted: the name shows a replacement character, and the
  // reason describes it in words.
  EXPECT_EQ(NameNotice::body({four[3]}),
            "PELK DRIVE didn\u2019t save \u201Cx\uFFFDy\u201D: an invisible control character can\u2019t be used in "
            "file names because Windows can\u2019t open them. Rename it and save again. Your other files weren\u2019t "
            "touched.");
  // A name with no problem the rules know of, and a tab shown as the replacement character.
  EXPECT_EQ(NameNotice::body({refused(1, "fine.txt")}),
            "PELK DRIVE didn\u2019t save \u201Cfine.txt\u201D: Windows can\u2019t open that name. Rename it and save "
            "again. Your other files weren\u2019t touched.");
  EXPECT_EQ(NameNotice::body({refused(1, "tab\tname")}),
            "PELK DRIVE didn\u2019t save \u201Ctab\uFFFDname\u201D: an invisible control character can\u2019t be used "
            "in file names because Windows can\u2019t open them. Rename it and save again. Your other files weren\u2019t "
            "touched.");
  // From two names on, the notice gives no reason for each name, only the count and the list.
  EXPECT_EQ(NameNotice::body({four[0], four[1]}),
            "PELK DRIVE didn\u2019t save 2 files whose names Windows can\u2019t open: \u201Ca:b\u201D and "
            "\u201Ccon\u201D" + tail);
  EXPECT_EQ(NameNotice::body({four[0], four[1], four[2]}),
            "PELK DRIVE didn\u2019t save 3 files whose names Windows can\u2019t open: \u201Ca:b\u201D, \u201Ccon\u201D "
            "and \u201Cnotes.\u201D" + tail);
  // Three names are written out and the rest counted: 4 - 3 = 1 more.
  EXPECT_EQ(NameNotice::body(four),
            "PELK DRIVE didn\u2019t save 4 files whose names Windows can\u2019t open: \u201Ca:b\u201D, \u201Ccon\u201D, "
            "\u201Cnotes.\u201D and 1 more" + tail);
  // displayName only maps characters back, so the control character comes out raw; the replacement
  // character seen in the notices is put in afterwards, when the body is worded.
  EXPECT_EQ(NameRefusal::displayName("a\xEF\x80\xA2" "b\xEF\x80\x81"), "a:b\x01");
}

}  // namespace
}  // namespace pelk::app
