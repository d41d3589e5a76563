// Verifying what is kept offline on a real drive: a pinned file committed into the cache and
// shipped (so that the store could give its blocks again), whose block files the tests delete or
// whose key they change behind the drive's back.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <tuple>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/service/read/readiness/readiness_op.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/readiness/worker.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/read/verify/verify.h"
#include "daemon/service/serve/wire/body.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::verify {
namespace {

using testing::BodyOf;
using testing::ServedDrive;

// A served drive holding one pinned, shipped file of several blocks.
struct KeptFile {
  ServedDrive d;
  testing::TempDir dir;
  int64_t id = 0;
  std::vector<index::BlockRow> blocks;
  // A fixed instant: a probe sees no time pass, and repeated read-back steps cannot reach the
  // start of a second pass.
  Clock::time_point now = Clock::now();

  KeptFile() {
    // The fixed seed gives the same content on each run, and random bytes keep the blocks
    // distinct, so that deleting one block's file does not take another's.
    std::mt19937_64 bytes(7);
    // 12 MiB is more than the 8 MiB at which a read-back batch stops, so a pass over the file can
    // take several batches.
    std::string content(12 << 20, '\0');
    for (char& c : content) c = static_cast<char>(bytes());
    const std::string path = dir.write("clip.mov", content);
    {
      std::lock_guard<std::mutex> held(d.drive().cache->mu);
      auto installed = d.drive().cache->commit_file_to({index::Install::Child{0, "clip.mov"}}, path);
      if (!installed.ok()) throw std::runtime_error(installed.error().text());
      id = installed->id;
    }
    auto conn = index::open_connection(d.drive().cache->index_path());
    if (!conn.ok() || !names::register_name_key(conn->raw()).ok()) throw std::runtime_error("no raw connection");
    // These two statements stand in for shipping: the objects lose their dirty_seq and each gets a
    // location, so a lost block counts as one that can be fetched again.
    for (const char* q : {"UPDATE objects SET dirty_seq = NULL",
                          "INSERT INTO locations (hash, okey, offset, sealed_len) SELECT hash, 'packs/one', 0, len "
                          "FROM objects"}) {
      if (!conn->exec(q).ok()) throw std::runtime_error(q);
    }
    if (!d.ix().set_pinned(id, true).ok()) throw std::runtime_error("not pinned");
    blocks = rows();
    // The tests delete some blocks and keep others, which a file of one block could not show.
    if (blocks.size() < 3) throw std::runtime_error("the file should span several blocks");
  }

  std::vector<index::BlockRow> rows() {
    std::lock_guard<std::mutex> held(*d.drive().index_lock);
    return d.ix().blocks_from(id, 0, 1000).value();
  }
  // The path comes from locate, which needs the file to be there, so ask for it before deleting
  // the file.
  std::string block_file(const index::BlockRow& row) {
    std::lock_guard<std::mutex> held(d.drive().cache->mu);
    return d.drive().cache->loader().stores().locate(row.hash).value();
  }
  void probe() {
    // The ProbeTimes are thrown away: each call runs one step whatever due says, while the state
    // of an unfinished probe lives in the sweep.
    ProbeTimes times{now, std::nullopt};
    probe_step(d.drive(), times, [this] { return now; });
  }
  readiness::Sweep& sweep() { return readiness::sweep_of(d.drive()); }
  uint64_t passes() {
    std::lock_guard<std::mutex> held(sweep().lock);
    return sweep().passes;
  }
  // Operation 45 for the file: (incomplete, missing bytes, flags).
  std::tuple<uint64_t, uint64_t, uint8_t> readiness_of(uint64_t item) {
    auto r = d.ask(45, BodyOf().u64(item));
    EXPECT_TRUE(r.ok()) << ServedDrive::error_of(r);
    wire::Body in(*r);
    // The fields must be read in their order: three numbers are passed over, then comes the
    // incomplete count, one more is skipped, and the missing bytes and the flag byte follow.
    for (int i = 0; i < 3; ++i) (void)in.u64();
    const uint64_t incomplete = in.u64().value();
    (void)in.u64();
    const uint64_t missing = in.u64().value();
    return {incomplete, missing, in.u8().value()};
  }
};

TEST(Probe, ADeletedBlockFileOfAPinnedFileIsGivenBackToTheFetchPath) {
  KeptFile k;
  // The other block files stay, so the probe finds some present and may settle the missing one.
  const index::BlockRow gone = k.blocks[1];
  ASSERT_EQ(std::remove(k.block_file(gone).c_str()), 0);

  k.probe();

  const std::vector<index::BlockRow> after = k.rows();
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].resident, i != 1) << i;
  EXPECT_NE(k.d.log.text().find("pelkos-daemon: Studio: readiness probe: 1 pinned block(s), " +
                                std::to_string(gone.len >> 20) +
                                " MB, were deleted behind the index and are given back to the fetch path"),
            std::string::npos)
      << k.d.log.text();
  // One file incomplete, short by exactly the deleted block, and no flag set.
  EXPECT_EQ(k.readiness_of(static_cast<uint64_t>(k.id)), std::make_tuple(uint64_t{1}, uint64_t{gone.len}, uint8_t{0}));
}

TEST(Probe, NothingIsGivenBackUntilSomeBlockFileIsFoundPresent) {
  KeptFile k;
  const std::string kept_aside = k.dir.join("aside");
  // The path is kept now because locate could not give it once the file is deleted.
  const std::string first = k.block_file(k.blocks[0]);
  ASSERT_TRUE(platform::replace_file(kept_aside, platform::read_file(first).value()).ok());
  for (const index::BlockRow& row : k.blocks) ASSERT_EQ(std::remove(k.block_file(row).c_str()), 0);

  k.probe();
  for (const index::BlockRow& row : k.rows()) EXPECT_TRUE(row.resident) << row.idx;
  // Without a present block file settle_missing is not called, so not even a log line appears.
  EXPECT_EQ(k.d.log.text().find("readiness probe:"), std::string::npos) << k.d.log.text();

  ASSERT_TRUE(platform::replace_file(first, platform::read_file(kept_aside).value()).ok());
  k.probe();
  // With block 0 back in place, its presence vouches for the store set and the others are given
  // back: of three blocks, two.
  const std::vector<index::BlockRow> after = k.rows();
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].resident, i == 0) << i;
  EXPECT_NE(k.d.log.text().find("readiness probe: " + std::to_string(after.size() - 1) + " pinned block(s)"),
            std::string::npos)
      << k.d.log.text();
}

TEST(ReadBack, UnderAnotherKeyNothingIsGivenBackAndThePassIsPublishedUnverified) {
  KeptFile k;
  {
    std::lock_guard<std::mutex> held(k.d.drive().cache->mu);
    // Flipping all bits of one byte is sure to give a different key, while the block files stay as
    // they were.
    k.d.drive().cache->key[0] ^= 0xFF;
  }
  // Each call handles one batch; the limit of 100 turns a pass that never ends into a failed check
  // instead of a hang.
  for (int batch = 0; batch < 100 && k.passes() == 0; ++batch) ASSERT_TRUE(read_back_step(k.d.drive(), k.now));
  ASSERT_EQ(k.passes(), 1u);

  for (const index::BlockRow& row : k.rows()) {
    EXPECT_TRUE(row.resident) << row.idx;
    // The index must still call the block resident, and its file must still be on disk.
    EXPECT_TRUE(platform::read_file(k.block_file(row)).ok()) << row.idx;
  }
  // The counts are 0 because a declined batch adds nothing to pass_failed or to the damaged set;
  // the line is logged only because the pass is unverified.
  EXPECT_NE(k.d.log.text().find("0 block(s) failed and were given back to the fetch path, 0 file(s) hold a failed "
                                "block nothing can fetch again; some blocks could not be verified at all, so nothing "
                                "was changed for them"),
            std::string::npos)
      << k.d.log.text();
  EXPECT_EQ(std::get<2>(k.readiness_of(readiness::kWholeDrive)), readiness::kSomeUnverified);
}

TEST(ReadBack, AReadWithinTwoSecondsPausesThePass) {
  KeptFile k;
  {
    std::lock_guard<std::mutex> held(k.d.drive().last_read.lock);
    k.d.drive().last_read.value = k.now;
  }
  readiness::Rounds rounds;
  rounds.probe.due = k.now;
  // At 1.9 s after the read, 100 ms of the two seconds remain, and the round is expected to sleep
  // just that long.
  Clock::time_point at = k.now + std::chrono::milliseconds(1900);
  auto now = [&] { return at; };
  EXPECT_EQ(readiness::round(k.d.drive().shared_from_this(), rounds, now), std::chrono::milliseconds(100));
  {
    std::lock_guard<std::mutex> held(k.sweep().lock);
    EXPECT_FALSE(k.sweep().pass_started);
    EXPECT_FALSE(k.sweep().probe);
  }
  // The comparison in read_lately is strict, so at exactly 2 s the read no longer counts.
  at = k.now + std::chrono::seconds(2);
  readiness::round(k.d.drive().shared_from_this(), rounds, now);
  std::lock_guard<std::mutex> held(k.sweep().lock);
  // One round may start and also finish the pass, and finishing resets pass_started, so either
  // state shows that the pass ran.
  EXPECT_TRUE(k.sweep().pass_started || k.sweep().passes == 1);
}

// Rounds on a clock the test moves by each answered sleep: while the pass runs the worker comes
// back at once; once it has ended (and the probe with it) a round sleeps until the next extension
// or probe, not 100 ms, until an hour after the pass ended, when the next pass starts.
TEST(ReadBack, BetweenPassesARoundSleepsUntilItsNextStep) {
  KeptFile k;
  readiness::Rounds rounds;
  rounds.probe.due = k.now;
  Clock::time_point at = k.now + std::chrono::seconds(10);
  auto now = [&] { return at; };
  const auto drive = k.d.drive().shared_from_this();
  const auto probing = [&] {
    std::lock_guard<std::mutex> held(k.sweep().lock);
    return k.sweep().probe.has_value();
  };
  // The clock moves only by the sleeps returned, so no real waiting happens. A probe can outlast
  // the pass, and the loop waits for both to end.
  for (int r = 0; r < 1000 && (k.passes() == 0 || probing()); ++r) at += readiness::round(drive, rounds, now);
  ASSERT_EQ(k.passes(), 1u);
  ASSERT_FALSE(probing());
  Clock::time_point ended;
  {
    std::lock_guard<std::mutex> held(k.sweep().lock);
    ended = *k.sweep().last_pass_ended;
  }
  int rounds_between = 0;
  while (at - ended < kPassEvery) {
    const Clock::duration sleep = readiness::round(drive, rounds, now);
    // The lower bound rules out short polling; the upper bound of 30 s allows for 3600 / 30 = 120
    // rounds in the hour, just under the limit of 122 below.
    ASSERT_GT(sleep, std::chrono::seconds(1)) << "round " << rounds_between;
    ASSERT_LE(sleep, std::chrono::seconds(30));
    {
      std::lock_guard<std::mutex> held(k.sweep().lock);
      ASSERT_FALSE(k.sweep().pass_started);
    }
    at += sleep;
    ++rounds_between;
  }
  // About two rounds a minute for the hour, where a 100 ms cadence would have made 36,000.
  EXPECT_LE(rounds_between, 2 * 61);
  // The clock now stands at an hour or more after the end of the first pass, so this round must
  // start the second.
  readiness::round(drive, rounds, now);
  std::lock_guard<std::mutex> held(k.sweep().lock);
  EXPECT_TRUE(k.sweep().pass_started || k.sweep().passes == 2);
}

}  // namespace
}  // namespace pelk::verify
