// The names-to-fix reply as the daemon writes it, when refused names are announced and the
// notice's bodies verbatim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/name_notice.h"
#include "app/models/names_to_fix.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::app::models {
namespace {

// Writes a reply field by field in the order decode reads it. The total is given apart from the
// items, so a reply can announce more names than it lists.
Bytes namesReply(uint32_t total, const std::vector<NameToFix>& items) {
  Bytes out;
  wire::put_u32(out, total);
  wire::put_u32(out, static_cast<uint32_t>(items.size()));
  for (const NameToFix& n : items) {
    wire::put_u64(out, n.id);
    wire::put_u64(out, n.parent);
    // Any value but 0 means a folder, so 7 checks that decode does not compare with 1.
    wire::put_u8(out, n.isFolder ? 7 : 0);
    wire::put_text(out, n.name);
    wire::put_text(out, n.path);
  }
  return out;
}

TEST(NamesToFixReply, DecodesTheDaemonsCut) {
  std::vector<NameToFix> items;
  // Odd ones are folders, and each id, name and path is different, so a mixed-up record would not
  // compare equal.
  for (uint64_t i = 0; i < 200; ++i) items.push_back({i + 10, 1, i % 2 == 1, "a:" + std::to_string(i), "/a:" + std::to_string(i)});
  Bytes reply = namesReply(250, items);
  reply.push_back(0x42);  // bytes after the last record are ignored
  auto decoded = NamesToFix::decode(reply);
  ASSERT_TRUE(decoded);
  // The total stays 250 although only 200 records follow.
  EXPECT_EQ(decoded->total, 250u);
  EXPECT_EQ(decoded->items, items);

  const Bytes one = namesReply(1, {{5, 1, false, "con", "/docs/con"}});
  // Each shorter length must be refused, from an empty reply to one that lacks only its last byte.
  for (size_t cut = 0; cut < one.size(); ++cut) {
    EXPECT_FALSE(NamesToFix::decode(BodyView(one).first(cut))) << cut;
  }
  // Ill-formed UTF-8 is repaired, not refused.
  Bytes bad = namesReply(1, {{5, 1, false, "x", "/x"}});
  // The path takes up the last four bytes, two of them its text "/x", which puts the name's byte
  // fifth from the end.
  bad[bad.size() - 5] = 0xFF;  // the name's only byte
  auto repaired = NamesToFix::decode(bad);
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->items[0].name, "\uFFFD");
}

NameRefusal refusal(uint64_t at, std::string name, std::string drive = "Work") {
  return NameRefusal{at, std::move(drive), std::move(name)};
}

constexpr int64_t kNow = 1'700'000'000'000;

// At kNow the mark starts at kNow - 60'000. The refusal exactly a minute old equals it and is left
// out, because only newer ones are taken. The one 59 seconds old is taken and announced at once,
// its burst having long ended.
TEST(NameNoticeDue, TheFirstLookTakesOnlyTheLastMinute) {
  NameNotice::State state;
  const std::vector<NameRefusal> file = {refusal(kNow - 61'000, "old:a"), refusal(kNow - 60'000, "edge:b"),
                                         refusal(kNow - 59'000, "new:c")};
  auto due = NameNotice::due(state, file, kNow);
  ASSERT_TRUE(due);
  EXPECT_EQ(*due, std::vector<NameRefusal>{file[2]});
  EXPECT_EQ(state.seen, kNow - 59'000);
  EXPECT_TRUE(state.pending.empty());
  // Taken once: the same file later announces nothing.
  EXPECT_FALSE(NameNotice::due(state, file, kNow + 30'000));
  // Early in the clock's life the first look starts at 1.
  NameNotice::State early;
  // At 60'001 the mark becomes 1, and a refusal stamped 1 is not newer than that.
  EXPECT_TRUE(NameNotice::due(early, {refusal(1, "x:1")}, 60'001) == std::nullopt);
  EXPECT_EQ(early.seen, 1);
}

TEST(NameNoticeDue, BurstsComeTogetherOnce) {
  // Two refusals a second apart come together 2 seconds after the second.
  NameNotice::State state{kNow - 1, {}};
  const std::vector<NameRefusal> two = {refusal(kNow, "a:1"), refusal(kNow + 1000, "b:2")};
  EXPECT_FALSE(NameNotice::due(state, two, kNow + 1000));
  // Only 1'999 ms after the last refusal, so the burst still goes on; one millisecond later it
  // ends.
  EXPECT_FALSE(NameNotice::due(state, two, kNow + 2999));
  auto due = NameNotice::due(state, two, kNow + 3000);
  ASSERT_TRUE(due);
  // The file was passed three times, yet each refusal is listed once, since the mark had moved
  // past both on the first call.
  EXPECT_EQ(*due, two);

  // A stream a second apart is cut at 10 seconds after its first refusal.
  NameNotice::State streaming{kNow - 1, {}};
  std::vector<NameRefusal> stream;
  std::optional<std::vector<NameRefusal>> told;
  int64_t toldAt = 0;
  // Each step adds a refusal stamped with the current time, so the quiet time never passes and
  // only the longest hold can end the burst. The bound at 12'000 ends the loop if nothing is told.
  for (int64_t t = 0; t <= 12'000 && !told; t += 1000) {
    stream.push_back(refusal(static_cast<uint64_t>(kNow + t), "s:" + std::to_string(t)));
    told = NameNotice::due(streaming, stream, kNow + t);
    toldAt = t;
  }
  ASSERT_TRUE(told);
  EXPECT_EQ(toldAt, 10'000);
  // One refusal a second from 0 to 10'000 ms, both ends included, makes 11.
  EXPECT_EQ(told->size(), 11u);

  // The same name three times in a burst is announced once, in its first place.
  NameNotice::State repeats{kNow - 1, {}};
  const std::vector<NameRefusal> thrice = {refusal(kNow, "a:1"), refusal(kNow + 10, "b:2"), refusal(kNow + 20, "a:1"),
                                           refusal(kNow + 30, "a:1", "Other")};
  auto once = NameNotice::due(repeats, thrice, kNow + 5000);
  ASSERT_TRUE(once);
  // The repeat on the same drive is dropped, while the same name on "Other" counts as a refusal of
  // its own.
  EXPECT_EQ(*once, (std::vector<NameRefusal>{thrice[0], thrice[1], thrice[3]}));
}

TEST(NameNoticeBody, OneToFourRefusals) {
  // The private-use character is shown and explained as the colon it stands for.
  EXPECT_EQ(NameNotice::body({refusal(1, "report\uF022final")}),
            "PELK DRIVE didn\u2019t save \u201Creport:final\u201D: \u201C:\u201D can\u2019t be used in file names because "
            "Windows can\u2019t open them. Rename it and save again. Your other files weren\u2019t touched.");
  // A name in which no problem is found still gets a sentence, the general one.
  EXPECT_EQ(NameNotice::body({refusal(1, "fine.txt")}),
            "PELK DRIVE didn\u2019t save \u201Cfine.txt\u201D: Windows can\u2019t open that name. Rename it and save "
            "again. Your other files weren\u2019t touched.");
  // The tab is shown as U+FFFD, while the reason is still found from the name as it arrived.
  EXPECT_EQ(NameNotice::body({refusal(1, "tab\tname")}),
            "PELK DRIVE didn\u2019t save \u201Ctab\uFFFDname\u201D: an invisible control character can\u2019t be used "
            "in file names because Windows can\u2019t open them. Rename it and save again. Your other files weren\u2019t "
            "touched.");
  const std::string lead = "PELK DRIVE didn\u2019t save ";
  const std::string tail = ". Rename them and save again. Your other files weren\u2019t touched.";
  EXPECT_EQ(NameNotice::body({refusal(1, "a:1"), refusal(2, "con")}),
            lead + "2 files whose names Windows can\u2019t open: \u201Ca:1\u201D and \u201Ccon\u201D" + tail);
  EXPECT_EQ(NameNotice::body({refusal(1, "a:1"), refusal(2, "con"), refusal(3, "b?")}),
            lead + "3 files whose names Windows can\u2019t open: \u201Ca:1\u201D, \u201Ccon\u201D and \u201Cb?\u201D" +
                tail);
  // The fourth name is only counted, so "d." does not appear.
  EXPECT_EQ(NameNotice::body({refusal(1, "a:1"), refusal(2, "con"), refusal(3, "b?"), refusal(4, "d.")}),
            lead + "4 files whose names Windows can\u2019t open: \u201Ca:1\u201D, \u201Ccon\u201D, \u201Cb?\u201D and 1 more" +
                tail);
}

}  // namespace
}  // namespace pelk::app::models
