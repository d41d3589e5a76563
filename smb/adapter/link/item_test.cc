// Items as the daemon describes them and the file information they become; what a share remembers
// of the versions its handles saw.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/item.h"
#include "smb/adapter/link/private_use.h"
#include "smb/adapter/link/seen.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kEpoch = 116'444'736'000'000'000ull;

Bytes record(std::string_view name) {
  Bytes b;
  for (uint64_t v : {10u, 3u, 1000u}) wire::put_u64(b, v);
  wire::put_u8(b, 0);
  wire::put_text(b, name);
  return b;
}

Bytes metadata(std::string_view name, std::initializer_list<uint64_t> after) {
  Bytes b;
  wire::put_u64(b, 10);
  wire::put_u64(b, 3);
  wire::put_u8(b, 0);
  wire::put_text(b, name);
  for (uint64_t v : after) wire::put_u64(b, v);
  return b;
}

TEST(Item, ANameSmbRefusesIsShownUnderItsSubstitutesAndOnlyAnEmptyOneIsRefused) {
  struct Case {
    std::string name;
    std::optional<std::string> shown;  // none when refused
  };
  const Case cases[] = {
      {"notes.txt", "notes.txt"},
      // Names from other computers: every character SMB refuses under its private-use substitute.
      {"a\\b", "a\uF026b"},
      {"a:b", "a\uF022b"},
      {"a*b?c", "a\uF021b\uF025c"},
      {"<\">|", "\uF023\uF020\uF024\uF027"},
      {"tab\tname", "tab\uF009name"},
      {"caf\u00e9 ok.", "caf\u00e9 ok."},  // space, full stop and other characters stand as they are
      {"a/b", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const Bytes b = record(c.name);
    wire::Body cursor(b);
    const auto item = Item::decode(4, cursor);
    const auto meta = Item::decode_metadata(4, metadata(c.name, {1, 2}));
    if (!c.shown) {
      ASSERT_FALSE(item.ok()) << c.name;
      EXPECT_EQ(item.error(), invalid_reply()) << c.name;
      EXPECT_FALSE(meta.ok()) << c.name;
      continue;
    }
    ASSERT_TRUE(item.ok()) << c.name;
    Item expected{*c.shown, 4, 10, 3, 1000, 0};
    expected.name_substituted = *c.shown != c.name;
    EXPECT_EQ(*item, expected);
    ASSERT_TRUE(meta.ok()) << c.name;
    EXPECT_EQ(meta->name, *c.shown);
    // Mapped back, the name is the drive's again.
    EXPECT_EQ(from_private_use(item->name), c.name);
  }
  Bytes cut = record("notes.txt");
  cut.pop_back();
  wire::Body cursor(cut);
  EXPECT_EQ(Item::decode(4, cursor).error(), short_read());
}

TEST(Item, MetadataTakesItsParentAndMtimeOnlyWhenTheyAreWhole) {
  struct Case {
    const char* what;
    Bytes reply;
    std::optional<uint64_t> parent;
    uint64_t mtime;
  };
  Bytes seven_more = metadata("f", {9});
  seven_more.push_back(1);
  seven_more.resize(seven_more.size() + 6);
  const Case cases[] = {
      {"ending at the name", metadata("f", {}), std::nullopt, 0},
      {"only the parent after the name", metadata("f", {9}), 9, 0},
      {"parent and mtime", metadata("f", {9, 1234, 5}), 9, 1234},
      {"seven bytes where the mtime would be", seven_more, 9, 0},
  };
  for (const Case& c : cases) {
    const auto placed = Item::decode_placed(4, c.reply);
    ASSERT_TRUE(placed.ok()) << c.what;
    EXPECT_EQ(placed->second, c.parent) << c.what;
    EXPECT_EQ(placed->first.mtime, c.mtime) << c.what;
    EXPECT_EQ(placed->first.size, 10u);
    EXPECT_EQ(placed->first.version, 3u);
  }
  EXPECT_EQ(Item::decode_metadata(4, Bytes(18, 0)).error(), short_read());
  EXPECT_EQ(Item::decode_metadata(4, Bytes(19, 0)).error(), invalid_reply())
      << "19 bytes pass the length checks; the empty name does not";
  Bytes past = metadata("abc", {});
  past.pop_back();
  EXPECT_EQ(Item::decode_metadata(4, past).error(), short_read());
}

TEST(Item, InfoNudgesTheWriteTimeByTheVersionAndSaturates) {
  struct Case {
    uint64_t mtime;
    uint64_t version;
    uint64_t created;
    uint64_t written;
  };
  const uint64_t t = 1000 * 10'000 + kEpoch;
  const Case cases[] = {
      {1000, 0, t, t},
      {1000, 1, t, t + 2},
      {1000, 9'999, t, t + 1},
      {1000, 19'998, t, t + 1},
      {1000, 9'998, t, t + 9'999},
      {kAllOnes / 10'000 + 1, 5, kAllOnes, kAllOnes},  // mtime x 10,000 overflows
      {(kAllOnes - kEpoch) / 10'000 + 1, 0, kAllOnes, kAllOnes},  // the sum overflows
  };
  for (const Case& c : cases) {
    Item item{"f", 0, 77, c.version, c.mtime, 0};
    const DirEntry e = item.info();
    EXPECT_EQ(e.created, c.created) << c.mtime << " v" << c.version;
    EXPECT_EQ(e.accessed, c.created);
    EXPECT_EQ(e.written, c.written) << c.mtime << " v" << c.version;
    EXPECT_EQ(e.changed, c.written);
    EXPECT_EQ(e.size, 77u);
    EXPECT_EQ(e.alloc, 77u);
  }
  EXPECT_EQ((Item{"f", 0}).info().file_id, 16u);
  EXPECT_EQ((Item{"f", kAllOnes - 17}).info().file_id, kAllOnes - 1);
  EXPECT_EQ((Item{"f", kAllOnes - 15}).info().file_id, kAllOnes);
  EXPECT_TRUE((Item{"d", 1, 0, 0, 0, 1}).info().is_dir);
  EXPECT_FALSE((Item{"f", 1, 0, 0, 0, 4}).info().is_dir);
}

// A clock the test moves.
struct Clock {
  std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(5'000'000'000);
  platform::NanosClock reader() const {
    return [n = now] { return n->load(); };
  }
  void advance_seconds(int64_t s) { *now += s * 1'000'000'000; }
};

TEST(Seen, TheSawMapIsForgottenWholeWhenItWouldPassNinetyNineThousandNineHundredNinetyNine) {
  Seen seen;
  for (uint64_t i = 0; i < 99'999; ++i) seen.saw(1, std::to_string(i), i, 1);
  pelk::testing::StderrCapture err;
  seen.saw(1, "99999", 99'999, 1);
  EXPECT_EQ(seen.saw_count(), 100'000u) << "a record made while it holds 99,999 keeps them";
  EXPECT_TRUE(err.text().empty());
  seen.saw(2, "next", 5, 6);
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: forgot what 100000 names last held; a stale save-over "
                                                  "onto one is retained but not surfaced until it is read again"});
  EXPECT_EQ(seen.saw_count(), 1u);
  EXPECT_EQ(seen.base(2, "next"), (SeenVersion{5, 6}));
  EXPECT_FALSE(seen.base(1, "7"));
}

TEST(Seen, NamesAreOneWhenTheDriveFoldsThemAlike) {
  Seen seen;
  seen.saw(3, "Caf\xC3\xA9.txt", 8, 2);
  EXPECT_EQ(seen.base(3, "CAFE\xCC\x81.TXT"), (SeenVersion{8, 2}));
  EXPECT_FALSE(seen.base(4, "Caf\xC3\xA9.txt")) << "another folder";
}

TEST(Seen, AKeptNoticeIsToldWhileYoungerThanSixtySeconds) {
  Clock clock;
  Seen seen(clock.reader());
  seen.kept(1, "report.doc", "kept as report (conflict).doc");
  clock.advance_seconds(59);
  auto first = seen.kept_notice(1, "REPORT.doc");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "kept as report (conflict).doc");
  EXPECT_FALSE(first->told_before);
  auto again = seen.kept_notice(1, "report.doc");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->told_before);

  seen.kept(1, "old.doc", "kept old");
  clock.advance_seconds(61);
  EXPECT_FALSE(seen.kept_notice(1, "old.doc")) << "61 s old";
  seen.kept(1, "new.doc", "kept new");  // sweeps the expired ones
  EXPECT_FALSE(seen.kept_notice(1, "old.doc"));
  EXPECT_TRUE(seen.kept_notice(1, "new.doc"));
}

TEST(Seen, SavedMovesEveryNameTheItemWasSeenUnderAndDropsTheKeptNotice) {
  Seen seen;
  seen.saw(1, "draft.txt", 42, 3);
  seen.saw(1, "final.txt", 42, 3);  // the same item after a rename
  seen.saw(1, "other.txt", 43, 3);
  seen.kept(1, "final.txt", "kept");
  seen.saved(1, "final.txt", 42, 4);
  EXPECT_EQ(seen.base(1, "draft.txt"), (SeenVersion{42, 4}));
  EXPECT_EQ(seen.base(1, "final.txt"), (SeenVersion{42, 4}));
  EXPECT_EQ(seen.base(1, "other.txt"), (SeenVersion{43, 3}));
  EXPECT_FALSE(seen.kept_notice(1, "final.txt"));
  seen.saved(2, "new.txt", 50, 1);
  EXPECT_EQ(seen.base(2, "new.txt"), (SeenVersion{50, 1})) << "an item not seen before is recorded";
}

TEST(Seen, ASaveFindsItsItemsNamesAfterTheNamesChangedHands) {
  // What a save moves is looked up by item, so every change of what a name holds must reach that
  // lookup: a name taken over by another file, a move, and the forgetting of all names.
  Seen seen;
  seen.saw(1, "a.txt", 42, 3);
  seen.saw(1, "a.txt", 43, 1);  // the name now holds another file
  seen.saved(1, "b.txt", 42, 4);
  EXPECT_EQ(seen.base(1, "a.txt"), (SeenVersion{43, 1})) << "the name that left the item is not moved";
  EXPECT_EQ(seen.base(1, "b.txt"), (SeenVersion{42, 4})) << "the item had no name left, so the save's is recorded";

  seen.moved(43, 2, "c.txt");
  seen.saved(2, "c.txt", 43, 2);
  EXPECT_FALSE(seen.base(1, "a.txt"));
  EXPECT_EQ(seen.base(2, "c.txt"), (SeenVersion{43, 2}));
  seen.saved(1, "b.txt", 42, 5);
  EXPECT_EQ(seen.base(1, "b.txt"), (SeenVersion{42, 5}));
  EXPECT_EQ(seen.saw_count(), 2u);

  seen.moved(7, 2, "c.txt");  // an unseen item onto c.txt: the name no longer stands for 43
  seen.saved(3, "d.txt", 43, 3);
  EXPECT_FALSE(seen.base(2, "c.txt"));
  EXPECT_EQ(seen.base(3, "d.txt"), (SeenVersion{43, 3}));

  pelk::testing::StderrCapture err;
  for (uint64_t i = 0; i < 100'000; ++i) seen.saw(9, std::to_string(i), 1000 + i, 1);
  seen.saved(4, "e.txt", 42, 6);  // its names were forgotten with the rest
  EXPECT_EQ(seen.base(4, "e.txt"), (SeenVersion{42, 6}));
  EXPECT_FALSE(seen.base(1, "b.txt"));
}

TEST(Seen, AMovedItemsRecordFollowsItAndLeavesNoCopyBehind) {
  Seen seen;
  seen.saw(1, "draft.txt", 42, 3);
  seen.saw(1, "draft copy.txt", 42, 3);  // the same item under a name seen earlier
  seen.saw(2, "final.txt", 7, 9);        // what the new name held before: another item
  seen.saw(1, "other.txt", 43, 5);
  seen.moved(42, 2, "FINAL.txt");
  EXPECT_FALSE(seen.base(1, "draft.txt"));
  EXPECT_FALSE(seen.base(1, "draft copy.txt"));
  EXPECT_EQ(seen.base(2, "final.txt"), (SeenVersion{42, 3}));
  EXPECT_EQ(seen.base(1, "other.txt"), (SeenVersion{43, 5}));
  // An item this share never saw: the new name no longer stands for what it held.
  seen.moved(99, 1, "other.txt");
  EXPECT_FALSE(seen.base(1, "other.txt"));
  EXPECT_EQ(seen.saw_count(), 1u);
}

}  // namespace
}  // namespace pelk::smb::adapter
