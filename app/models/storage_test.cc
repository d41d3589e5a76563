// Disk room and drive space read from records laid out as the daemon's cache status writes them,
// the notice rule, and the storage texts and cache-limit rules as tables.
#include <gtest/gtest.h>

#include "app/models/cache_limit.h"
#include "app/models/disk_room.h"
#include "app/models/storage_texts.h"
#include "daemon/service/serve/wire/put.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

constexpr uint64_t GB = 1'000'000'000;
using Room = DiskRoom::State;

// The reply's head that the cache model reads itself, then the disk-room record.
Bytes roomRecord(uint8_t state, std::optional<std::string> limitPath, uint16_t claimedLength = 0) {
  // Two filler bytes take the place of the head, which is why the tests read from offset 2. They
  // are not zero, so a read from the wrong offset shows up in the figures.
  Bytes out = {0xAA, 0xBB};
  wire::put_u64(out, 20 * GB);
  wire::put_u64(out, 2 * GB);
  wire::put_u64(out, 3 * GB);
  wire::put_u64(out, 1);
  wire::put_u8(out, state);
  if (limitPath) {
    wire::put_u64(out, 50 * GB);
    // A claimed length is written with no text behind it, so it promises more bytes than follow.
    // Zero means a well-formed path.
    if (claimedLength) {
      wire::put_u16(out, claimedLength);
    } else {
      wire::put_text(out, *limitPath);
    }
  }
  return out;
}

// Appends the count, then each drive's id with three figures, then in a second pass two trash
// figures per drive, 16 bytes each. The figures grow with the index, so mixing up two drives fails
// the comparison. `cutSecond` stops after two of the second drive's three figures.
void addDrives(Bytes& out, const std::vector<std::string>& ids, bool trash, bool cutSecond = false) {
  wire::put_u16(out, static_cast<uint16_t>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) {
    wire::put_text(out, ids[i]);
    wire::put_u64(out, 100 + i);
    wire::put_u64(out, 10 + i);
    if (cutSecond && i == 1) return;
    wire::put_u64(out, 1 + i);
  }
  if (!trash) return;
  for (size_t i = 0; i < ids.size(); ++i) {
    wire::put_u64(out, 7 + i);
    // The first drive's time is 0, which the reader must turn into no date; the second has a real
    // one.
    wire::put_u64(out, i == 0 ? 0 : 1'700'000'000);
  }
}

TEST(DiskRoomRead, RecordAndTail) {
  // State byte 2 reads as savesLow. A record that ends right after the state is whole, and both
  // limit fields stay empty.
  auto plain = DiskRoom::read(roomRecord(2, std::nullopt), 2);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (DiskRoom{20 * GB, 2 * GB, 3 * GB, 1, Room::savesLow, std::nullopt, std::nullopt}));
  // The byte FF is not valid UTF-8. The path is still accepted, with U+FFFD in its place.
  auto tail = DiskRoom::read(roomRecord(0, std::string("/srv/\xFF")), 2);
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->limitFree, std::optional<uint64_t>(50 * GB));
  EXPECT_EQ(tail->limitPath, std::optional<std::string>("/srv/\uFFFD"));
  // A length longer than what follows: the record without its tail.
  auto cut = DiskRoom::read(roomRecord(0, std::string(), 9), 2);
  ASSERT_TRUE(cut);
  EXPECT_FALSE(cut->limitFree);
  // An unknown state refuses the whole record, although the figures and the tail are well formed.
  EXPECT_FALSE(DiskRoom::read(roomRecord(4, std::string("/x")), 2));
  // Dropping the last byte removes the state and leaves 32 of the record's 33 bytes.
  Bytes short32 = roomRecord(0, std::nullopt);
  short32.pop_back();
  EXPECT_FALSE(DiskRoom::read(short32, 2));
  // Offset 40 lies past the end of the 35 bytes, which must give nothing rather than read outside
  // them.
  EXPECT_FALSE(DiskRoom::read(roomRecord(0, std::nullopt), 40));
}

TEST(DriveSpaceReadAll, PerDriveFigures) {
  Bytes reply = roomRecord(0, std::string("/srv"));
  addDrives(reply, {"AAA", "BBB"}, true);
  auto drives = DriveSpace::readAll(reply, 2);
  ASSERT_TRUE(drives);
  ASSERT_EQ(drives->size(), 2u);
  EXPECT_EQ(drives->at("AAA"), (DriveSpace{"AAA", 100, 10, 1, 7, std::nullopt}));
  EXPECT_EQ(drives->at("BBB"), (DriveSpace{"BBB", 101, 11, 2, 8, int64_t{1'700'000'000}}));

  // A trash tail that is too short does not fail the read: the drive keeps its three figures, with
  // trash 0 and no date.
  Bytes noTrash = roomRecord(0, std::string("/srv"));
  addDrives(noTrash, {"AAA", "BBB"}, false);
  noTrash.insert(noTrash.end(), 31, 0);  // fewer than 16 × 2 bytes
  EXPECT_EQ(DriveSpace::readAll(noTrash, 2)->at("BBB"), (DriveSpace{"BBB", 101, 11, 2, 0, std::nullopt}));

  // A cut inside the second drive fails the whole read, so the complete first drive is not
  // returned alone.
  Bytes cut = roomRecord(0, std::string("/srv"));
  addDrives(cut, {"AAA", "BBB"}, false, true);
  EXPECT_FALSE(DriveSpace::readAll(cut, 2));
  // A count of zero is a valid answer with no drives, unlike the reply below that ends before the
  // count.
  Bytes none = roomRecord(0, std::string("/srv"));
  addDrives(none, {}, false);
  EXPECT_TRUE(DriveSpace::readAll(none, 2)->empty());
  EXPECT_FALSE(DriveSpace::readAll(roomRecord(0, std::string("/srv")), 2));  // no count
  // The drives come after the limit's figure and path, so a record without that tail has no drives
  // to read either.
  EXPECT_FALSE(DriveSpace::readAll(roomRecord(0, std::nullopt), 2));
}

TEST(DiskRoomNotice, OnceUntilTheDiskRecovers) {
  // One notices object lives through all steps, so their order is part of the test: each result
  // depends on what was told before.
  DiskRoomNotices notices;
  auto at = [](Room state, uint64_t free) {
    return std::optional<DiskRoom>(DiskRoom{free, 2 * GB, 3 * GB, 0, state, std::nullopt, std::nullopt});
  };
  struct Step {
    std::optional<DiskRoom> room;
    std::optional<Room> told;
  };
  // savesLow is told once, then held back. 6,999,999,999 bytes free is one byte short of the 7 GB
  // that lets it be told again, so the next drop stays silent; exactly 7 GB does it. savesPaused
  // is told even right after savesLow. cachePaused tells nothing itself, but after it savesPaused
  // is told a second time.
  const Step steps[] = {
      {std::nullopt, std::nullopt},
      {at(Room::savesLow, 5 * GB), Room::savesLow},
      {at(Room::savesLow, 5 * GB), std::nullopt},
      {at(Room::normal, 3 * GB + 3'999'999'999), std::nullopt},
      {at(Room::savesLow, 5 * GB), std::nullopt},  // not yet 4 GB above the save floor
      {at(Room::normal, 7 * GB), std::nullopt},
      {at(Room::savesLow, 5 * GB), Room::savesLow},
      {at(Room::savesPaused, GB), Room::savesPaused},
      {at(Room::savesPaused, GB), std::nullopt},
      {at(Room::cachePaused, GB), std::nullopt},
      {at(Room::savesPaused, GB), Room::savesPaused},
  };
  for (size_t i = 0; i < std::size(steps); ++i) EXPECT_EQ(diskRoomNotice(steps[i].room, notices), steps[i].told) << i;
}

TEST(DiskRoomSentences, Verbatim) {
  // The shortage is one byte over 0.5 GB and must read "0.6 GB": it is rounded up, since freeing
  // just 0.5 GB would still leave too little. The free figure stays 2.5 GB.
  const DiskRoom low{2'500'000'000, 2 * GB, 3 * GB, 500'000'001, Room::savesLow, std::nullopt, std::nullopt};
  DiskRoom paused = low;
  paused.state = Room::savesPaused;
  DiskRoom cache = low;
  cache.state = Room::cachePaused;
  DiskRoom normal = low;
  normal.state = Room::normal;
  const std::string disk = "this device's disk";
  EXPECT_EQ(DiskRoom::message(paused, disk),
            "Saves are paused: this device's disk has 2.5 GB free, and PELK DRIVE needs 3 GB to keep a save safe. Free "
            "up 0.6 GB to save again. Your files weren't touched.");
  // While this device holds saves that could not land, nothing says the files weren't touched.
  const std::pair<size_t, const char*> held[] = {
      {1, "1 save is kept on this device; Transfers shows it."},
      {3, "3 saves are kept on this device; Transfers shows them."},
  };
  for (auto [count, ending] : held) {
    EXPECT_EQ(DiskRoom::message(paused, disk, count),
              "Saves are paused: this device's disk has 2.5 GB free, and PELK DRIVE needs 3 GB to keep a save safe. "
              "Free up 0.6 GB to save again. " +
                  std::string(ending))
        << count;
    // The summary passes the count of held saves on, so it gives the same sentence as message.
    EXPECT_EQ(DiskRoom::summaryLine(paused, disk, std::nullopt, 0, 0, count), *DiskRoom::message(paused, disk, count));
  }
  EXPECT_EQ(DiskRoom::message(low, disk, 1), DiskRoom::message(low, disk)) << "only a paused sentence says it";
  EXPECT_EQ(DiskRoom::message(low, disk),
            "This device's disk is almost full (2.5 GB free). Below 3 GB, PELK DRIVE can't take new saves. Free up "
            "space to keep saving.");
  // Neither state has a warning of its own; summaryLine words them below.
  EXPECT_FALSE(DiskRoom::message(normal, disk));
  EXPECT_FALSE(DiskRoom::message(cache, disk));
  // The disk's name opens the sentence, so its first letter is capitalised, here one that takes
  // two bytes in UTF-8.
  EXPECT_EQ(DiskRoom::summaryLine(cache, "\u00E9t\u00E9", std::nullopt, 0, 0),
            "\u00C9t\u00E9 has 2.5 GB free. PELK DRIVE keeps 2 GB free for the system before it keeps files offline, "
            "so files open from the cloud for now. Saves still work.");
  EXPECT_EQ(DiskRoom::summaryLine(low, disk, std::nullopt, 0, 0), *DiskRoom::message(low, disk));
  // With no separate limit disk, the line shows the free space of the disk itself. 12.34 GB loses
  // its tenths because it is over 10 GB.
  EXPECT_EQ(DiskRoom::summaryLine(normal, "Data", std::nullopt, 12'340'000'000, 50 * GB),
            "Using 12 GB of 50 GB. 2.5 GB free on Data.");
  // With a limit disk, its free space and name replace those of the first disk: 80 GB on Media,
  // not 2.5 GB on Data.
  normal.limitFree = 80 * GB;
  EXPECT_EQ(DiskRoom::summaryLine(normal, "Data", std::string("Media"), 1'500'000'000, 50 * GB),
            "Using 1.5 GB of 50 GB. 80 GB free on Media.");
}

TEST(DecimalGBText, TenthsThenWholeGigabytes) {
  // The flag asks for rounding up. Without it, tenths below 10 GB are cut off, so 9,999,999,999
  // reads 9.9 and not 10, while from 10 GB on the nearest whole figure is used. With it, a single
  // byte becomes 0.1 GB and one byte over 10 GB becomes 11 GB, but 0 stays 0.
  const std::tuple<uint64_t, bool, const char*> cases[] = {
      {9'999'999'999, false, "9.9 GB"},   {10'000'000'000, false, "10 GB"}, {10'499'999'999, false, "10 GB"},
      {10'500'000'000, false, "11 GB"},   {0, false, "0 GB"},               {1, true, "0.1 GB"},
      {10'000'000'001, true, "11 GB"},    {3'000'000'000, false, "3 GB"},   {0, true, "0 GB"},
  };
  for (auto [bytes, up, text] : cases) EXPECT_EQ(decimalGBText(bytes, up), text) << bytes;
}

TEST(DiskDisplayName, LabelOrThisDevicesDisk) {
  // Neither a missing path nor the label directory itself has a label, so both take the fallback
  // name.
  testing::TempDir labels;
  EXPECT_EQ(diskDisplayName(std::nullopt, labels.path()), "this device's disk");
  EXPECT_EQ(diskDisplayName(std::string(labels.path()), labels.path()), "this device's disk");
}

TEST(StorageTexts, GigabytesAndRoom) {
  // 1234 is rounded to hundredths of a terabyte, 1.23, and trailing zeros are dropped, so 2000
  // reads "2 TB". A half goes up: 12.5 gives 13.
  const std::pair<double, const char*> sizes[] = {{1234, "1.23 TB"}, {2000, "2 TB"},  {1500, "1.5 TB"},
                                                  {12.5, "13 GB"},   {0.99, "less than 1 GB"},
                                                  {999.6, "1000 GB"}, {1000, "1 TB"}, {1, "1 GB"}};
  for (auto [g, text] : sizes) EXPECT_EQ(gigabytesText(g), text) << g;
  // The room is cut down to whole gigabytes, so one byte short of 2 GB still promises only 1 GB.
  EXPECT_EQ(roomText(1'999'999'999), "This device has room for about 1 GB in the cache right now.");
  EXPECT_EQ(roomText(999'999'999), "This device has less than 1 GB of room for the cache right now.");
}

TEST(StorageTexts, CacheSummaryAndLimitLines) {
  // 4,999,999 bytes print as 0.00 and count as nothing. One byte more in the next case, split over
  // both arguments, prints as 0.01 and gets a real sentence.
  EXPECT_EQ(cacheSummaryLine(0, 4'999'999, 0, 0), "Nothing is kept offline yet.");
  EXPECT_EQ(cacheSummaryLine(1'000'000, 4'000'000, 0, 0), "0.01 GB on this device. Nothing is kept offline.");
  EXPECT_EQ(cacheSummaryLine(0, 100'000'000, 0, 0), "0.1 GB on this device. Nothing is kept offline.");
  // One kept file is enough for the full sentence, even though both figures print as 0.00.
  EXPECT_EQ(cacheSummaryLine(0, 4'999'999, 4'999'999, 1),
            "0.00 GB on this device, 0.00 GB of it kept offline (1 file).");
  EXPECT_EQ(cacheSummaryLine(GB, 2 * GB, 250'000'000, 2), "3.0 GB on this device, 0.2 GB of it kept offline (2 files).");
  EXPECT_EQ(limitLine(50, 12'400'000'000, 1 * GB), "Limit 50 GB \u00B7 using 12 GB \u00B7 room for about 1 GB more right now.");
  EXPECT_EQ(limitLine(50, 0, 999'999'999),
            "Limit 50 GB \u00B7 using less than 1 GB \u00B7 room for less than 1 GB more right now.");
  // An unknown cap drops the room part altogether instead of printing a huge number.
  EXPECT_EQ(limitLine(0, 3 * GB, kUnknownCap), "Limit less than 1 GB \u00B7 using 3 GB.");
}

TEST(CacheLimit, DefaultBudget) {
  // 100 GB free of 500 GB: 2 % (10 GB) and 20 GiB (about 21.5 GB) leave 68.5 GB, so a quarter of
  // the free space, 25 GB, decides. On 2,000 GB, 53,687,091,200 bytes free gives 0, and 10 GB more
  // gives 10. 25 GB free of 256 GB is less than the 26.6 GB held back and must give 0, not wrap
  // around.
  const std::tuple<uint64_t, uint64_t, int64_t> cases[] = {
      {100'000'000'000, 500'000'000'000, 25},
      {53'687'091'200, 2'000'000'000'000, 0},
      {63'687'091'200, 2'000'000'000'000, 10},
      {25'000'000'000, 256'000'000'000, 0},
      // The edges of the cap: 10 GB up to 40,000,000,003 free, a quarter below 800,000,000,004.
      {40'000'000'003, 100'000'000'000, 10},
      {48'000'000'000 + 53'687'091'200, 4'000'000'000'000, 25},
      {800'000'000'003, 4'000'000'000'000, 200},
      {800'000'000'004, 4'000'000'000'000, 200},
      {3'000'000'000'000, 4'000'000'000'000, 200},
      {0, 0, 0},
  };
  for (auto [free, total, gb] : cases) EXPECT_EQ(CacheLimit::defaultBudgetGB(free, total), gb) << free << " " << total;
  // Room is the smaller figure on a small disk: 2 % and 20 GiB leave 17.7 GB, the cap 10 GB.
  EXPECT_EQ(CacheLimit::defaultBudgetGB(40'000'000'003, 40'100'000'000), 10);
  // 30,000,000,000 less 802,000,000 (2 %) and 21,474,836,480 (20 GiB) leaves 7,723,163,520, so 7
  // GB, under the 10 GB cap.
  EXPECT_EQ(CacheLimit::defaultBudgetGB(30'000'000'000, 40'100'000'000), 7);
}

TEST(CacheLimit, ConfigValue) {
  // One sign at most, then digits to the end of the line: a trailing space or a second sign makes
  // the value unreadable. The largest int64 still parses, and one more gives nothing instead of
  // wrapping.
  const std::pair<std::string, std::optional<int64_t>> cases[] = {
      {"PELKOS_BUDGET_MB=5", 5},     {"PELKOS_BUDGET_MB=+5", 5}, {"PELKOS_BUDGET_MB=-5", -5},
      {"PELKOS_BUDGET_MB=", {}},     {"PELKOS_BUDGET_MB=+", {}}, {"PELKOS_BUDGET_MB=5 ", {}},
      {"PELKOS_BUDGET_MB=+-5", {}},  {"PELKOS_BUDGET_MB=9223372036854775807", INT64_MAX},
      {"PELKOS_BUDGET_MB=9223372036854775808", {}},
  };
  for (const auto& [line, value] : cases) EXPECT_EQ(configValue(kBudgetLine, {"A=1", line}), value) << line;
  // Only the first line with the prefix counts.
  EXPECT_EQ(configValue(kBudgetLine, {"PELKOS_BUDGET_MB=x", "PELKOS_BUDGET_MB=5"}), std::nullopt);
  EXPECT_EQ(configValue(kBudgetLine, {"A=1"}), std::nullopt);
}

TEST(CacheLimit, BudgetLines) {
  using Lines = std::vector<std::string>;
  // Both budget lines go, the rest keeps its order with comments and inner blanks, and the new
  // line comes last. The final empty string is dropped first; with two of them, as below, only one
  // goes.
  EXPECT_EQ(budgetLines({"A=1", "PELKOS_BUDGET_MB=5", "# kept", "PELKOS_BUDGET_AUTO_MB=5", "", "B=2", ""}, 7),
            (Lines{"A=1", "# kept", "", "B=2", "PELKOS_BUDGET_MB=7"}));
  EXPECT_EQ(budgetLines({""}, 7), (Lines{"PELKOS_BUDGET_MB=7"}));
  EXPECT_EQ(budgetLines({"A=1", "", ""}, 7), (Lines{"A=1", "", "PELKOS_BUDGET_MB=7"}));

  // The file counts in units of 1,048,576 bytes, rounded down: 4,000,000,000 bytes make 3814. The
  // AUTO line is written beside budgets of 4 and 6 GB, but not 12 or 25.
  EXPECT_EQ(autoBudgetLines({""}, 4), (Lines{"PELKOS_BUDGET_MB=3814", "PELKOS_BUDGET_AUTO_MB=3814"}));
  EXPECT_EQ(autoBudgetLines({""}, 25), (Lines{"PELKOS_BUDGET_MB=23841"}));
  // Equal values on both lines mark a budget that was set automatically, and only such a budget
  // may be raised.
  const Lines marked = {"PELKOS_BUDGET_MB=3814", "PELKOS_BUDGET_AUTO_MB=3814", ""};
  EXPECT_EQ(autoBudgetLines(marked, 6), (Lines{"PELKOS_BUDGET_MB=5722", "PELKOS_BUDGET_AUTO_MB=5722"}));
  EXPECT_FALSE(autoBudgetLines(marked, 3));  // an automatic budget at least as large stays
  EXPECT_FALSE(autoBudgetLines(marked, 4));
  EXPECT_FALSE(autoBudgetLines({"PELKOS_BUDGET_MB=5000", ""}, 25));  // the person's own stays
  // The two texts match but are not numbers, so the lines are left alone.
  EXPECT_FALSE(autoBudgetLines({"PELKOS_BUDGET_MB=lots", "PELKOS_BUDGET_AUTO_MB=lots"}, 25));
  // Growing to 12 GB removes the mark as well, so from then on the budget is treated like one the
  // person set.
  EXPECT_EQ(autoBudgetLines({"PELKOS_BUDGET_MB=3814", "PELKOS_BUDGET_AUTO_MB=3814"}, 12),
            (Lines{"PELKOS_BUDGET_MB=11444"}));
  // A negative figure is written as 0.
  EXPECT_EQ(autoBudgetLines({"A=1"}, -3), (Lines{"A=1", "PELKOS_BUDGET_MB=0", "PELKOS_BUDGET_AUTO_MB=0"}));
}

TEST(CacheLimit, ReadCapAndDecide) {
  using D = CacheLimit::Decision;
  Bytes figures;
  wire::put_u64(figures, 35'500'000'000);
  wire::put_u64(figures, 99);
  const CacheLimit::CapAnswer cap = CacheLimit::readCap(figures);
  EXPECT_EQ(cap, (CacheLimit::CapAnswer{std::pair<uint64_t, uint64_t>{35'500'000'000, 99}, false}));
  // Only a daemon error about an unknown opcode means the question is unsupported. Other refusals
  // and a lost connection leave the cap merely unknown, which decide treats differently.
  const CacheLimit::CapAnswer old = CacheLimit::readCap(Err(DaemonError{DaemonError::daemonError, "unknown opcode 0x32"}));
  EXPECT_TRUE(old.unsupported);
  EXPECT_FALSE(CacheLimit::readCap(Err(DaemonError{DaemonError::daemonError, "no room"})).unsupported);
  EXPECT_FALSE(CacheLimit::readCap(Err(DaemonError{DaemonError::notConnected})).unsupported);
  // The answer needs 16 bytes, two numbers of eight; 15 give an empty answer.
  EXPECT_EQ(CacheLimit::readCap(Bytes(15, 0)), CacheLimit::CapAnswer{});

  Bytes tiny;
  wire::put_u64(tiny, 900'000'000);
  wire::put_u64(tiny, 0);
  // 40 GB is not above the second figure, 50 GB, so it applies without any cap answer. Above that
  // figure the cap counts: 35.5 GB trims 40 to 35, leaves 30 as asked, and a cap under 1 GB stops
  // with noRoom.
  EXPECT_EQ(CacheLimit::decide(40, 50 * GB, CacheLimit::CapAnswer{}), D::applying(40));
  EXPECT_EQ(CacheLimit::decide(40, 30 * GB, cap), D::applying(35));
  EXPECT_EQ(CacheLimit::decide(30, 20 * GB, cap), D::applying(30));
  EXPECT_EQ(CacheLimit::decide(40, 30 * GB, CacheLimit::readCap(tiny)), D::stopping(D::Reason::noRoom));
  // An unsupported question lets the wish through unchecked, while an answer that is simply
  // missing stops it.
  EXPECT_EQ(CacheLimit::decide(40, 0, old), D::applying(40));
  EXPECT_EQ(CacheLimit::decide(40, 0, CacheLimit::CapAnswer{}), D::stopping(D::Reason::unchecked));
  EXPECT_EQ(CacheLimit::reasonName(D::Reason::noRoom), "noRoom");
  EXPECT_EQ(CacheLimit::reasonName(D::Reason::unchecked), "unchecked");
  // 40 GB goes out as bytes, 40,000,000,000, in eight bytes with the highest first.
  EXPECT_EQ(CacheLimit::capRequest(40), (Bytes{0, 0, 0, 9, 0x50, 0x2F, 0x90, 0}));
}

TEST(CacheLimit, PickerChoicesRangeAndNote) {
  std::vector<int64_t> expected;
  // Steps of 1 up to 100 GB, then of 10; the next check shows steps of 50 above 1000, ending at
  // 1200 because 1250 would exceed 1234.
  for (int64_t g = 1; g <= 100; ++g) expected.push_back(g);
  for (int64_t g = 110; g <= 250; g += 10) expected.push_back(g);
  EXPECT_EQ(CacheLimit::choices(250 * GB, 0), expected);
  const auto big = CacheLimit::choices(1'234 * GB, 0);
  EXPECT_EQ(std::vector<int64_t>(big.end() - 6, big.end()), (std::vector<int64_t>{990, 1000, 1050, 1100, 1150, 1200}));
  EXPECT_EQ(CacheLimit::choices(kUnknownCap, 0).back(), 1000);
  // The current limit of 7 is not added to the list when only 5 GB fit.
  EXPECT_EQ(CacheLimit::choices(5 * GB, 7), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(CacheLimit::choices(105 * GB, 7).size(), 100u);  // steps of 10 from 101 GB: the top is 100
  // Below 2 GB there is nothing to choose between, so both the list and the range are empty.
  EXPECT_EQ(CacheLimit::choices(1'999'999'999, 1), std::vector<int64_t>{});
  EXPECT_EQ(CacheLimit::range(1'999'999'999), std::nullopt);
  EXPECT_EQ(CacheLimit::range(2 * GB), (std::pair<double, double>{1, 2}));
  EXPECT_EQ(CacheLimit::range(kUnknownCap), (std::pair<double, double>{1, 1000}));

  // With the cap unknown, the flag decides whether the failed check is mentioned or nothing is
  // said.
  EXPECT_EQ(CacheLimit::pickerNote(kUnknownCap, 5, true),
            "Couldn't check how much room this device has. Try again in a moment.");
  EXPECT_EQ(CacheLimit::pickerNote(kUnknownCap, 5, false), std::nullopt);
  EXPECT_EQ(CacheLimit::pickerNote(9'999'999'999, 5, false),
            "This device's disk is nearly full, so the automatic cache is small. Free up space on this device to make "
            "room for more.");
  // The room is mentioned only once the chosen limit reaches it: 55 of 55 gets the note, 54 does
  // not.
  EXPECT_EQ(CacheLimit::pickerNote(55 * GB, 55, false), "This device has room for about 55 GB in the cache right now.");
  EXPECT_EQ(CacheLimit::pickerNote(55 * GB, 54, false), std::nullopt);
}

TEST(DriveLimit, RequestAndAnswer) {
  using K = DriveLimit::Answer::Kind;
  Bytes body = wireString("AB");
  wire::put_u64(body, 5 * GB);
  EXPECT_EQ(DriveLimit::request("AB", 5 * GB), body);
  // An answer is 25 bytes: a set flag, the limit in eight bytes and 16 more. At 24 bytes it counts
  // as silent, even though its flag says set.
  Bytes set = {1};
  wire::put_u64(set, 4 * GB);
  set.resize(25, 0);
  Bytes cleared(25, 0);
  EXPECT_EQ(DriveLimit::Answer::read(set), (DriveLimit::Answer{K::set, 4 * GB, {}}));
  EXPECT_EQ(DriveLimit::Answer::read(cleared).kind, K::cleared);
  EXPECT_EQ(DriveLimit::Answer::read(Bytes(24, 1)).kind, K::silent);
  EXPECT_EQ(DriveLimit::Answer::read(Err(DaemonError{DaemonError::daemonError, "unknown opcode 0x38"})).kind,
            K::unsupported);
  // A refusal carries the daemon's own text along, while a broken transfer, as in the last check,
  // is only silent.
  EXPECT_EQ(DriveLimit::Answer::read(Err(DaemonError{DaemonError::daemonError, "no drive"})),
            (DriveLimit::Answer{K::refused, 0, "no drive"}));
  EXPECT_EQ(DriveLimit::Answer::read(Err(DaemonError{DaemonError::shortRead})).kind, K::silent);
}

}  // namespace
}  // namespace pelk::app::models
