// Admission of fetched blocks into the cache, and reading block files back.
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "daemon/core/cache/dropped_in_flight.h"
#include "daemon/core/cache/stage_at.h"
#include "daemon/core/cache/test_cache.h"
#include "daemon/core/index/index.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

using test::make_block;
using test::TestBlock;

class AdmissionTest : public ::testing::Test {
 protected:
  test::Drive d;
  Cache& c = d.open();

  bool present(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
  size_t tmp_files() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(d.root + "/tmp")) n += e.is_regular_file();
    return n;
  }
};

TEST_F(AdmissionTest, AFetchedBlockIsServedSealedOnDiskResidentAndCountedOnce) {
  TestBlock b = make_block(1, 4000);
  auto rows = d.add_file(1, {b});
  auto plain = c.admit(rows[0], b.sealed, false, true);
  ASSERT_TRUE(plain.ok()) << plain.error().text();
  EXPECT_EQ(**plain, b.plain);
  EXPECT_EQ(d.sealed_file(b.hash), std::string(b.sealed.begin(), b.sealed.end()));
  EXPECT_TRUE(d.resident_in_index(b.hash));
  EXPECT_EQ(c.resident, 4000u);
  EXPECT_TRUE(c.hot.contains(b.hash));
  EXPECT_EQ(tmp_files(), 0u);

  // Already resident, file present: written again in place, counted no further.
  c.hot.remove(b.hash);
  auto again = c.admit(rows[0], b.sealed, false, false);
  ASSERT_TRUE(again.ok()) << again.error().text();
  EXPECT_EQ(c.resident, 4000u);
  EXPECT_TRUE(c.hot.contains(b.hash));
}

// Sealed bytes that do not open are never served, written, marked or held, whoever waits for them.
TEST_F(AdmissionTest, ACorruptBlockIsNeverWritten) {
  TestBlock b = make_block(2, 3000);
  auto rows = d.add_file(1, {b});
  Bytes tampered = b.sealed;
  tampered[tampered.size() / 2] ^= 1;
  TestBlock other = make_block(3, 3000);
  auto other_key = test::make_block(2, 3000, test::test_key(99));
  const Bytes* cases[] = {&tampered, &other.sealed, &other_key.sealed};

  auto busy = index::open_connection(c.index_path());
  ASSERT_TRUE(busy.ok());
  for (bool index_busy : {false, true}) {
    if (index_busy) {
      ASSERT_TRUE(busy->exec("BEGIN IMMEDIATE").ok());
    }
    for (const Bytes* sealed : cases) {
      for (bool reader_waits : {false, true}) {
        auto r = c.admit(rows[0], *sealed, false, reader_waits);
        ASSERT_FALSE(r.ok());
        const auto* corrupt = r.error().as<CacheError::Corrupt>();
        ASSERT_NE(corrupt, nullptr) << r.error().text();
        EXPECT_EQ(corrupt->expected, b.hash);
        EXPECT_EQ(corrupt->len, sealed->size());
      }
    }
    EXPECT_FALSE(c.hold_admit(rows[0], tampered, false).ok());
  }
  ASSERT_TRUE(busy->exec("ROLLBACK").ok());
  EXPECT_FALSE(c.stores.here(b.hash));
  EXPECT_EQ(tmp_files(), 0u);
  EXPECT_FALSE(d.resident_in_index(b.hash));
  EXPECT_FALSE(c.hot.contains(b.hash));
  EXPECT_TRUE(c.held.empty());
  EXPECT_EQ(c.resident, 0u);
}

// Sealed bytes that open to the block, for a row that gives the block another length, are not
// written either: the file would not match the row that counts it.
TEST_F(AdmissionTest, ABlockOfAnotherLengthThanItsRowIsNeverWritten) {
  TestBlock b = make_block(4, 3000);
  auto rows = d.add_file(1, {b});
  index::BlockRow wrong = rows[0];
  wrong.len = 2999;
  auto r = c.admit(wrong, b.sealed, false, true);
  ASSERT_FALSE(r.ok());
  ASSERT_NE(r.error().as<CacheError::Corrupt>(), nullptr) << r.error().text();
  EXPECT_FALSE(c.stores.here(b.hash));
  EXPECT_EQ(tmp_files(), 0u);
  EXPECT_FALSE(d.resident_in_index(b.hash));
  EXPECT_EQ(c.resident, 0u);
}

// While another connection holds the index's write lock, readers get their blocks at once; the
// admissions are held, said once, and all kept once the lock is let go.
TEST_F(AdmissionTest, AdmissionsWhileTheIndexIsBusyAreHeldAndKeptAfterwards) {
  std::vector<TestBlock> blocks;
  for (uint32_t i = 0; i < 6; ++i) blocks.push_back(make_block(10 + i, 2048 + i));
  auto rows = d.add_file(1, blocks);

  std::atomic<bool> locked{false}, done{false};
  std::thread holder([&] {
    auto other = index::open_connection(c.index_path());
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
    locked = true;
    while (!done.load()) std::this_thread::yield();
    ASSERT_TRUE(other->exec("COMMIT").ok());
  });
  while (!locked.load()) std::this_thread::yield();

  pelk::testing::StderrCapture cap;
  uint64_t total = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto plain = c.admit(rows[i], blocks[i].sealed, false, true);
    ASSERT_TRUE(plain.ok()) << plain.error().text();
    EXPECT_EQ(**plain, blocks[i].plain);
    total += blocks[i].plain.size();
  }
  EXPECT_EQ(c.held.size(), blocks.size());
  EXPECT_EQ(cap.count("pelkos-core: cache: another connection holds the index's write lock (a big landing's "
                      "install): reads are served without waiting for it"),
            1u);
  EXPECT_EQ(c.resident, 0u);
  done = true;
  holder.join();

  c.retry_held(true);
  EXPECT_TRUE(c.held.empty());
  EXPECT_EQ(c.held_bytes, 0u);
  EXPECT_FALSE(c.hold_said);
  for (const TestBlock& b : blocks) {
    EXPECT_TRUE(d.resident_in_index(b.hash));
    EXPECT_TRUE(c.stores.here(b.hash));
  }
  EXPECT_EQ(c.resident, total);
  EXPECT_EQ(cap.count("pelkos-core: cache: the index's write lock is free again: 6 block(s) served meanwhile are "
                      "kept now (0 not kept for want of room to hold them, 0 recency touches dropped)"),
            1u);
}

// Held bytes are capped: the oldest held admissions give way, said one by one; a block larger than
// the cap is served and never held, and makes nothing else give way.
TEST_F(AdmissionTest, HeldBytesAreCappedOldestFirst) {
  TestBlock big = make_block(110, static_cast<uint32_t>(kHeldMax / 2));
  TestBlock huge = make_block(111, static_cast<uint32_t>(kHeldMax));  // sealed, it is past the cap
  TestBlock small = make_block(112, 1000);
  auto rows = d.add_file(1, {big, small, huge});
  pelk::testing::StderrCapture cap;
  ASSERT_TRUE(c.hold_admit(rows[0], big.sealed, false).ok());
  ASSERT_TRUE(c.hold_admit(rows[1], small.sealed, false).ok());
  auto served = c.hold_admit(rows[2], huge.sealed, false);
  ASSERT_TRUE(served.ok());
  EXPECT_EQ((*served)->size(), huge.plain.size());
  ASSERT_EQ(c.held.size(), 2u) << "the huge block is not held and pushed nothing out";
  EXPECT_EQ(c.held_dropped, 0u);

  // A second big one does not fit beside the first: the oldest goes.
  TestBlock big2 = make_block(113, static_cast<uint32_t>(kHeldMax / 2));
  auto rows2 = d.add_file(2, {big2});
  ASSERT_TRUE(c.hold_admit(rows2[0], big2.sealed, false).ok());
  ASSERT_EQ(c.held.size(), 2u);
  EXPECT_EQ(c.held.front().row.hash, small.hash);
  EXPECT_EQ(c.held_dropped, 1u);
  EXPECT_LE(c.held_bytes, kHeldMax);
  EXPECT_EQ(cap.count("pelkos-core: cache: block " + platform::to_hex(big.hash) +
                      " was served to its reader but not kept: too many blocks wait on the index's write lock (1 in "
                      "all); a later read fetches it again"),
            1u);
  EXPECT_EQ(cap.count("another connection holds the index's write lock"), 1u);
}

TEST_F(AdmissionTest, AFetchNobodyWaitsForFailsOnABusyIndexInsteadOfHolding) {
  TestBlock b = make_block(40, 100);
  auto rows = d.add_file(1, {b});
  auto other = index::open_connection(c.index_path());
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
  auto r = c.admit(rows[0], b.sealed, true, false);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().as<CacheError::Index>(), nullptr) << r.error().text();
  EXPECT_TRUE(c.held.empty());
  ASSERT_TRUE(other->exec("ROLLBACK").ok());
}

TEST_F(AdmissionTest, WithoutAFetchStoreBlocksAreKeptInMemoryOnly) {
  c.stores.disk_away = true;  // the storage disk is not found, and the record says not to fall back
  c.stores.fallback_mac = false;
  TestBlock a = make_block(50, 500), b = make_block(51, 600);
  auto rows = d.add_file(1, {a, b});
  pelk::testing::StderrCapture cap;
  for (size_t i = 0; i < 2; ++i) {
    const TestBlock& x = i == 0 ? a : b;
    auto plain = c.admit(rows[i], x.sealed, false, true);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(**plain, x.plain);
    EXPECT_TRUE(c.hot.contains(x.hash));
    EXPECT_FALSE(c.stores.here(x.hash));
    EXPECT_FALSE(d.resident_in_index(x.hash));
  }
  const std::string line = "pelkos-core: this drive's storage disk is not attached: fetched blocks go to the reader "
                           "and are kept in memory only, on no disk, until it is back; files kept offline wait for it";
  EXPECT_EQ(cap.count(line), 1u);
  EXPECT_EQ(c.resident, 0u);
  c.attached_now();
  c.hot.remove(a.hash);
  ASSERT_TRUE(c.admit(rows[0], a.sealed, false, true).ok());
  EXPECT_EQ(cap.count(line), 2u) << "said again once the store set was looked at again";
}

// A block whose object was dropped while it was fetched leaves no file behind, whether the block
// folder is free when it lands or another holder has it then: the held folder is waited for off the
// cache lock, and the file goes once the holder lets go.
TEST_F(AdmissionTest, ABlockWhoseObjectWasDroppedInFlightLeavesNoFile) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "the folder held elsewhere" : "the folder free");
    TestBlock b = make_block(held ? 61 : 60, 700);
    index::BlockRow row;
    row.file_id = 1;
    row.len = 700;
    row.hash = b.hash;  // no objects row: dropped while it was fetched
    pelk::testing::StderrCapture cap;
    std::optional<BlocksLock> holder;
    if (held) {
      auto lock = placing_lock(d.root);  // a save placing its own files beside the admission
      ASSERT_TRUE(lock.ok()) << lock.error().text;
      holder = std::move(*lock);
    }
    auto plain = c.admit(row, b.sealed, false, true);
    ASSERT_TRUE(plain.ok()) << plain.error().text();
    EXPECT_EQ(**plain, b.plain);
    EXPECT_EQ(c.stores.here(b.hash), held) << "with the folder held, the file waits for the removal off the lock";

    uint64_t removed = 0;
    std::thread remover([&] { removed = remove_dropped_in_flight(c); });
    holder.reset();  // the remover waits for this, or finds the folder free already
    remover.join();
    EXPECT_EQ(removed, held ? 1u : 0u);
    EXPECT_FALSE(c.stores.here(b.hash));
    EXPECT_TRUE(c.dropped_in_flight.empty());
    EXPECT_EQ(c.resident, 0u);
    EXPECT_EQ(cap.count("pelkos-core: cache: block " + platform::to_hex(b.hash) +
                        " arrived after its object was dropped; the file written for it is removed"),
              1u);
  }
}

// With the disk at its floor: a warm fetch is refused quietly; a fetch a reader waits for is served
// unkept and pauses offline caching, said once; one nobody waits for fails.
TEST_F(AdmissionTest, ADiskAtItsFloorServesReadersAndPausesCaching) {
  c.stores.mac.floor = UINT64_MAX / 2;
  TestBlock b = make_block(70, 800);
  auto rows = d.add_file(1, {b});
  pelk::testing::StderrCapture cap;

  auto warm = c.admit_warm(rows[0], b.sealed);
  ASSERT_FALSE(warm.ok());
  ASSERT_NE(warm.error().as<CacheError::DiskFull>(), nullptr) << warm.error().text();
  EXPECT_TRUE(warm.error().as<CacheError::DiskFull>()->mac);
  EXPECT_EQ(c.pressure, 0u);
  EXPECT_TRUE(cap.text().empty()) << cap.text();

  auto served = c.admit(rows[0], b.sealed, false, true);
  ASSERT_TRUE(served.ok()) << served.error().text();
  EXPECT_EQ(**served, b.plain);
  EXPECT_FALSE(c.hot.contains(b.hash)) << "served without being kept anywhere";
  EXPECT_EQ(c.pressure, 1u);
  auto refused = c.admit(rows[0], b.sealed, false, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is_out_of_space());
  EXPECT_EQ(cap.count("pelkos-core: offline caching is paused: the disk under " + d.root + " has "), 1u);
  EXPECT_EQ(c.pressure_changes, 1u);
  EXPECT_FALSE(c.stores.here(b.hash));

  // A block whose file is already here needs no room: it is admitted and counted all the same.
  TestBlock here = make_block(71, 600);
  auto here_rows = d.add_file(2, {here});
  ASSERT_TRUE(stage_at(c.stores.mac, cipher::Cipher(d.key), here.hash, 600, here.plain, false).ok());
  auto kept = c.admit(here_rows[0], here.sealed, false, false);
  ASSERT_TRUE(kept.ok()) << kept.error().text();
  EXPECT_TRUE(d.resident_in_index(here.hash));
  EXPECT_EQ(c.resident, 600u);

  c.stores.mac.floor = 0;
  EXPECT_EQ(c.disk_pressure(), 0u);
  EXPECT_EQ(cap.count("pelkos-core: the disk under " + d.root +
                      " has room again: offline caching resumes and new reads are kept"),
            1u);
}

// A remover holding the block folder in another process does not stall admissions under the cache
// lock: a reader gets its block at once and the admission is kept once the remover lets go; a
// fetch nobody waits for fails without writing anything.
TEST_F(AdmissionTest, ARemoverHoldingTheFolderMakesAdmissionsWaitOutsideTheCacheLock) {
  TestBlock a = make_block(100, 900), b = make_block(101, 900);
  auto rows = d.add_file(1, {a, b});
  {
    test::OtherProcess remover(platform::join(d.root, kBlocksLockName), LOCK_EX);
    auto served = c.admit(rows[0], a.sealed, false, true);
    ASSERT_TRUE(served.ok()) << served.error().text();
    EXPECT_EQ(**served, a.plain);
    EXPECT_EQ(c.held.size(), 1u);
    auto ahead = c.admit(rows[1], b.sealed, true, false);
    ASSERT_FALSE(ahead.ok());
    EXPECT_EQ(ahead.error().as<CacheError::Io>()->error.code, EWOULDBLOCK) << ahead.error().text();
    EXPECT_FALSE(c.stores.here(a.hash));
    EXPECT_FALSE(c.stores.here(b.hash));
    EXPECT_EQ(tmp_files(), 0u);
    c.retry_held(true);
    EXPECT_EQ(c.held.size(), 1u) << "still held while the remover holds the folder";
    remover.let_go();
    EXPECT_TRUE(remover.end().completed()) << remover.end().describe();
  }
  c.retry_held(true);
  EXPECT_TRUE(c.held.empty());
  EXPECT_TRUE(d.resident_in_index(a.hash));
  EXPECT_TRUE(c.stores.here(a.hash));
  EXPECT_EQ(c.resident, 900u);
}

class LoaderTest : public AdmissionTest {};

// A block file of an older cache, stored as its plaintext under its hash, is served, sealed under
// its sealed name and its plaintext removed.
TEST_F(LoaderTest, APlaintextBlockFromAnOlderCacheIsResealed) {
  TestBlock b = make_block(80, 5000);
  auto rows = d.add_file(1, {b}, false, true);
  std::string flat = c.stores.mac.flat(b.hash);
  d.dir.write("blocks/" + platform::to_hex(b.hash), std::string(b.plain.begin(), b.plain.end()));
  ASSERT_TRUE(present(flat));

  pelk::testing::StderrCapture cap;
  {
    // A remover holds the folder: the block is served and its plaintext left for the next read.
    test::OtherProcess remover(platform::join(d.root, kBlocksLockName), LOCK_EX);
    auto bytes = c.loader().read_block(rows[0]);
    ASSERT_TRUE(bytes.ok()) << bytes.error().text;
    EXPECT_EQ(*bytes, b.plain);
    EXPECT_TRUE(present(flat));
    EXPECT_EQ(cap.count("warn: cache-plaintext: block " + platform::to_hex(b.hash) + " could not be re-sealed ("), 1u);
  }
  auto bytes = c.loader().read_block(rows[0]);
  ASSERT_TRUE(bytes.ok()) << bytes.error().text;
  EXPECT_EQ(*bytes, b.plain);
  EXPECT_FALSE(present(flat));
  EXPECT_EQ(d.sealed_file(b.hash), std::string(b.sealed.begin(), b.sealed.end()));
  EXPECT_EQ(cap.count("warn: cache-plaintext: block " + platform::to_hex(b.hash) + " is an UNSEALED block file"), 2u);
  EXPECT_EQ(cap.count("could not be re-sealed"), 1u);

  auto check = c.loader().check(rows[0]);
  EXPECT_EQ(check.first, Verdict::Intact);
  EXPECT_EQ(check.second, "");
}

TEST_F(LoaderTest, ChecksTellMissingWrongKeyAndIntactApart) {
  TestBlock ok = make_block(90, 100), gone = make_block(91, 100), garbled = make_block(92, 100);
  auto rows = d.add_file(1, {ok, gone, garbled}, false, true);
  ASSERT_TRUE(c.admit_now(rows[0], ok.sealed, false, false).ok());
  std::string sealed_path = c.stores.mac.sharded(garbled.hash);
  std::filesystem::create_directories(std::filesystem::path(sealed_path).parent_path());
  d.dir.write(sealed_path.substr(d.root.size() + 1), "neither sealed nor plain");

  EXPECT_EQ(c.loader().check(rows[0]).first, Verdict::Intact);
  auto missing = c.loader().check(rows[1]);
  EXPECT_EQ(missing.first, Verdict::Missing);
  EXPECT_NE(missing.second.find("warn: cache-integrity: block " + platform::to_hex(gone.hash)), std::string::npos);
  auto wrong = c.loader().check(rows[2]);
  EXPECT_EQ(wrong.first, Verdict::WrongKey);

  auto read = c.loader().read_block(rows[2]);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, EBADMSG);
  EXPECT_EQ(read.error().text, "ciphertext failed authentication (wrong key, wrong hash, or tampered)");

  // A damaged block that was sent is fetched again; one still owed fails the read.
  pelk::testing::StderrCapture cap;
  auto sent = c.loader().load(rows[2], true);
  ASSERT_TRUE(sent.ok());
  EXPECT_FALSE(sent->has_value());
  index::BlockRow owed = rows[2];
  owed.unsent = true;
  auto unsent = c.loader().load(owed, true);
  ASSERT_FALSE(unsent.ok());
  ASSERT_NE(unsent.error().as<CacheError::Corrupt>(), nullptr);
  EXPECT_EQ(unsent.error().as<CacheError::Corrupt>()->len, 0u);
  EXPECT_EQ(cap.count("warn: cache-integrity: block " + platform::to_hex(garbled.hash)), 2u);
  auto loaded = c.loader().load(rows[0], true);
  ASSERT_TRUE(loaded.ok() && loaded->has_value());
  EXPECT_EQ(**loaded, ok.plain);
  EXPECT_FALSE(c.loader().load(rows[0], false)->has_value()) << "the index says it is not here";
}

}  // namespace
}  // namespace pelk::cache
