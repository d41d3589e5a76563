/*
 * Checks the storage record's text form, its moves and its locked updates against a real file.
 * Text is written raw to test what read accepts or refuses, and records built in memory test what
 * compose and write produce. The last tests go through update, first one change after another in a
 * single process and then from two processes at once.
 */
#include "daemon/core/stores/storage.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/crash.h"
#include "testing/temp_dir.h"

namespace pelk::stores {
namespace {

// Well-formed store ids of 32 lowercase hexadecimal characters. The grammar test spoils them by
// dropping a character, adding one or using capitals.
const std::string A = "0123456789abcdef0123456789abcdef";
const std::string B = "fedcba9876543210fedcba9876543210";
const std::string C = "00000000000000000000000000000001";

class StorageTest : public ::testing::Test {
 protected:
  pelk::testing::TempDir root_{"storage"};
  // Puts the text in the file as it stands, without compose, so that read also meets text that
  // write() would never produce.
  IoResult<Storage> read_text(const std::string& text) {
    root_.write(kStorageName, text);
    return Storage::read(root_.path());
  }
};

TEST_F(StorageTest, MissingOrEmptyFileIsTheDefaultRecord) {
  auto none = Storage::read(root_.path());
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, Storage{});
  // An empty file takes another path than a missing one: it is read and parsed, and simply has no
  // lines.
  auto empty = read_text("");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, Storage{});
}

TEST_F(StorageTest, LinesThatReadAsTheyShould) {
  struct Row {
    std::string text;
    std::function<void(const Storage&)> check;
  } rows[] = {
      {"previous mac\n", [](const Storage& s) { EXPECT_TRUE(s.previous_is_mac()); }},
      {"fallback mac\n", [](const Storage& s) { EXPECT_TRUE(s.fallback_mac); }},
      {"limit +5\n", [](const Storage& s) { EXPECT_EQ(s.limit, 5u); }},
      {"limit 18446744073709551615\n", [](const Storage& s) { EXPECT_EQ(s.limit, UINT64_MAX); }},
      {"home " + A + " Studio Disk\r\nhome " + B + "\n",
       [](const Storage& s) {
         // The second home line replaces the first one whole, name included, so nothing of "Studio
         // Disk" is left.
         ASSERT_TRUE(s.home);
         EXPECT_EQ(*s.home, (volume::Named{B, ""}));
       }},
      {"home " + A + " Studio Disk\r\n",
       [](const Storage& s) { EXPECT_EQ(*s.home, (volume::Named{A, "Studio Disk"})); }},
      {"retired " + A + "\nretired " + A + "\n",
       [](const Storage& s) { EXPECT_EQ(s.retired, (std::vector<std::string>{A, A})); }},
      {" home nonsense\n\nspill " + C,
       [](const Storage& s) {
         // The line begins with a space, so its key is empty and it is skipped, nonsense and all.
         // The spill line counts although no newline ends it.
         EXPECT_FALSE(s.home);
         EXPECT_EQ(s.spill, C);
       }},
  };
  for (const Row& r : rows) {
    auto s = read_text(r.text);
    ASSERT_TRUE(s.ok()) << r.text << ": " << s.error().text;
    r.check(*s);
  }
}

TEST_F(StorageTest, LinesThatBreakTheGrammarNameTheirLine) {
  struct Row {
    std::string text;
    // Counted from 1 with blank lines included, which is why the last row fails at 4. The limit
    // ending in 616 is 2^64, one more than fits.
    int line;
  } rows[] = {
      {"limit -5\n", 1},
      {"limit +\n", 1},
      {"limit\n", 1},
      {"limit 18446744073709551616\n", 1},
      {"limit 12a\n", 1},
      {"fallback mac \n", 1},
      {"fallback\n", 1},
      {"previous mac more\n", 1},
      {"home mac\n", 1},
      {"home " + A.substr(1) + " Short\n", 1},
      {"home " + std::string(32, 'A') + " Upper\n", 1},
      {"spill x\n", 1},
      {"retired " + A + "0\n", 1},
      {"limit 1\nfallback mac\nweather fine\n", 3},
      {"limit 1\n\nlimit 2\nlimit ++3\n", 4},
  };
  for (const Row& r : rows) {
    auto s = read_text(r.text);
    ASSERT_FALSE(s.ok()) << r.text;
    EXPECT_EQ(s.error().text, "line " + std::to_string(r.line) + " of this drive's storage file is not understood")
        << r.text;
  }
  // The bytes ff and fe never occur in UTF-8. The text is refused before it is split into lines,
  // so no line number is expected here.
  auto not_text = read_text("limit 1\n\xff\xfe\n");
  EXPECT_FALSE(not_text.ok());
}

// Whatever a read accepts, a rewrite writes back unchanged; a disk name the writer could not keep
// (it writes control characters as spaces) is refused when read instead.
TEST_F(StorageTest, ARecordReadIsTheRecordARewriteWrites) {
  struct Row {
    std::string text;
    int refused_line;  // 0: read, and must come back the same
  } rows[] = {
      {"home " + A + " Tab\there\n", 1},
      {"limit 1\nprevious " + B + " Old\rDisk\n", 2},
      {"home " + A + " Studio\r", 1},
      {"home " + A + " Studio\r\r\n", 1},
      {"previous " + B + " Next\xc2\x85Line\n", 1},
      {"home " + A + " Del\x7f\n", 1},
      {"home " + A + " Studio\r\n", 0},
      {"home " + A + "  two  spaces \n", 0},
      {"home " + A + " Caf\xc3\xa9 \xc2\xa0" "Disk\n", 0},
      {"home " + A + "\nprevious " + B + " \n", 0},
  };
  // The carriage returns show the rule: "\r\n" loses its one and is read, "\r\r\n" keeps one and
  // is refused, and a "\r" at the very end has no newline after it and is refused too.
  for (const Row& r : rows) {
    auto s = read_text(r.text);
    if (r.refused_line != 0) {
      ASSERT_FALSE(s.ok()) << r.text;
      EXPECT_EQ(s.error().text,
                "line " + std::to_string(r.refused_line) + " of this drive's storage file is not understood")
          << r.text;
      continue;
    }
    ASSERT_TRUE(s.ok()) << r.text << ": " << s.error().text;
    ASSERT_TRUE(s->write(root_.path()).ok());
    auto again = Storage::read(root_.path());
    ASSERT_TRUE(again.ok()) << r.text << ": " << again.error().text;
    // Compares records, not text: a line that ended in "\r\n" is written back with "\n" alone.
    EXPECT_EQ(*again, *s) << r.text;
  }
}

TEST_F(StorageTest, WrittenRecordsKeepTheirOrderAndReadBackWhole) {
  // The fields are set in the reverse of the file's order, so the order in the expected text can
  // only come from compose.
  Storage s;
  s.spill = C;
  s.limit = 500000000000;
  // Not in sorted order, to show that retired ids keep the order in which they were added.
  s.retired = {B, A};
  s.fallback_mac = true;
  s.previous = volume::Named{kMacStoreId, ""};
  s.home = volume::Named{A, "Studio"};
  EXPECT_EQ(s.compose(), "home " + A + " Studio\nprevious mac\nfallback mac\nretired " + B + "\nretired " + A +
                             "\nlimit 500000000000\nspill " + C + "\n");
  ASSERT_TRUE(s.write(root_.path()).ok());
  struct stat st {};
  ASSERT_EQ(::stat(root_.join(kStorageName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto back = Storage::read(root_.path());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, s);

  // Such names can be set in memory though read would refuse them, so compose has to clean them
  // itself.
  Storage named;
  // The literal is split after \x7f because the d and e that follow are hexadecimal digits and
  // would be taken into the escape. The two bytes c2 85 come out as one space.
  named.home = volume::Named{A, "Tab\there\nand\x7f" "del\xc2\x85next"};
  named.previous = volume::Named{B, "Old\rDisk"};
  EXPECT_EQ(named.compose(), "home " + A + " Tab here and del next\nprevious " + B + " Old Disk\n");
}

TEST_F(StorageTest, MovingTheHome) {
  const volume::Named disk_a{A, "Alpha"};
  const volume::Named disk_b{B, "Beta"};
  const volume::Named disk_c{C, "Gamma"};
  Storage s;
  // No home and no target both stand for this Mac's disk, so there is nothing to move.
  EXPECT_EQ(s.move_to(std::nullopt), Storage::Move::AlreadyThere);
  // A was left behind earlier; becoming the home again must take it off the retired list.
  s.retired = {A};
  EXPECT_EQ(s.move_to(disk_a), Storage::Move::Moved);
  EXPECT_EQ(s.home, disk_a);
  EXPECT_TRUE(s.previous_is_mac());
  EXPECT_TRUE(s.retired.empty());
  EXPECT_EQ(s.move_to(disk_a), Storage::Move::AlreadyThere);
  Storage before = s;
  // The move from the Mac to A is still open and C is neither of the two, so the answer is Busy
  // and the record must stay untouched.
  EXPECT_EQ(s.move_to(disk_c), Storage::Move::Busy);
  EXPECT_EQ(s, before);
  // Back to the store being moved off: allowed, and the current home becomes the previous one.
  EXPECT_EQ(s.move_to(std::nullopt), Storage::Move::Moved);
  EXPECT_FALSE(s.home);
  EXPECT_EQ(s.previous, disk_a);
  EXPECT_TRUE(s.used(A));
  EXPECT_FALSE(s.used(B));
  s.retired = {B};
  EXPECT_TRUE(s.used(B));
}

TEST_F(StorageTest, ChangesThroughUpdate) {
  Storage s;
  s.home = volume::Named{B, "Beta"};
  s.previous = volume::Named{A, "Alpha"};
  // A is both previous and already retired, so retiring it below must clear previous without
  // listing the id twice.
  s.retired = {A};
  ASSERT_TRUE(s.write(root_.path()).ok());

  // The wrong store, or the wrong name, changes nothing.
  auto other = Storage::update(root_.path(), change::retire_previous(C));
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(*other);
  auto misnamed = Storage::update(root_.path(), change::retire_previous(A, "Renamed"));
  ASSERT_TRUE(misnamed.ok());
  EXPECT_FALSE(*misnamed);
  auto retired = Storage::update(root_.path(), change::retire_previous(A, "Alpha"));
  ASSERT_TRUE(retired.ok());
  EXPECT_TRUE(*retired);
  auto after = Storage::read(root_.path());
  ASSERT_TRUE(after.ok());
  EXPECT_FALSE(after->previous);
  EXPECT_EQ(after->retired, std::vector<std::string>{A}) << "an id already retired is not appended again";

  std::optional<std::string> id;
  auto made = Storage::update(root_.path(), change::spill_id(&id));
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(*made);
  ASSERT_TRUE(id);
  EXPECT_TRUE(volume::store_id_ok(*id));
  std::optional<std::string> again;
  auto kept = Storage::update(root_.path(), change::spill_id(&again));
  ASSERT_TRUE(kept.ok());
  EXPECT_FALSE(*kept) << "an existing spill id is handed back without a write";
  EXPECT_EQ(again, id);

  // The fallback is already off, so this change answers false and nothing is written.
  EXPECT_FALSE(*Storage::update(root_.path(), change::set_fallback(false)));
  EXPECT_TRUE(*Storage::update(root_.path(), change::set_fallback(true)));
  EXPECT_TRUE(*Storage::update(root_.path(), change::set_limit(7)));
  // Starts out as Moved, the first enumerator, so the AlreadyThere below proves that the answer is
  // stored even when the record does not change.
  Storage::Move m{};
  EXPECT_FALSE(*Storage::update(root_.path(), change::move_home(volume::Named{B, "Beta"}, &m)));
  EXPECT_EQ(m, Storage::Move::AlreadyThere);
  auto last = Storage::read(root_.path());
  ASSERT_TRUE(last.ok());
  EXPECT_TRUE(last->fallback_mac);
  EXPECT_EQ(last->limit, 7u);
  EXPECT_EQ(last->spill, id);

  // A damaged file fails in update's read, before the change runs, so it is not replaced by a
  // fresh record.
  root_.write(kStorageName, "nonsense\n");
  auto broken = Storage::update(root_.path(), change::set_limit(1));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().text, "line 1 of this drive's storage file is not understood");
}

// Each child adds one to the limit many times over, reading and writing under the lock; a lost
// update would leave the total short.
TEST_F(StorageTest, TwoProcessesUpdatingAreSerialised) {
  constexpr int kChildren = 2;
  constexpr int kRounds = 150;
  ASSERT_TRUE(Storage::update(root_.path(), change::set_limit(0)).ok());
  std::vector<pid_t> pids;
  for (int c = 0; c < kChildren; ++c) {
    // Processes rather than threads, so the lock has to hold between programs and not just inside
    // one.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kRounds; ++i) {
        auto r = Storage::update(root_.path(), [](Storage& s) {
          s.limit = s.limit.value_or(0) + 1;
          return true;
        });
        // _exit ends the child on the spot; running on would take it through the rest of the test
        // and the teardown of a fixture the parent is still using.
        if (!r.ok()) ::_exit(1);
      }
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  // Both children must have ended before the total is read, and a status of 0 says that none of
  // their updates failed.
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto s = Storage::read(root_.path());
  ASSERT_TRUE(s.ok());
  // 2 children times 150 rounds is 300; two updates that read the same value would make it less.
  EXPECT_EQ(s->limit, static_cast<uint64_t>(kChildren * kRounds));
}

}  // namespace
}  // namespace pelk::stores
