/*
 * Checks how damaged block copies are reported and forgotten. The warning is tested on plain
 * values, while dropping and settling run against a real cache on a test drive, with blocks that
 * differ in whether the index can fetch them again. After each run the tests compare the returned
 * figures with the files, the resident count and, for settling, the captured log lines. Resident
 * is brought in line with the index first wherever a test goes on to check it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/test_cache.h"
#include "platform/crypto.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

using test::BlockIs;
using test::Drive;
using test::has_file;
using test::numbered;
using test::resident_block;

// Runs one case for each way out of integrity_warning, comparing the whole text so that both the
// finding and the consequence are fixed. The unsent flag picks the consequence: refetching, or a
// failed read when this is the only copy.
TEST(IntegrityWarning, SaysWhatTheFileHeldAndWhatFollows) {
  test::TestBlock b = test::make_block(1, 64);
  index::BlockRow row;
  row.hash = b.hash;
  row.len = 64;
  const std::string block = "warn: cache-integrity: block " + platform::to_hex(b.hash) + " on disk ";
  Bytes other = b.plain;
  // Flipping one bit keeps the length at 64, so the size check passes and only the hash can tell
  // the difference.
  other[10] ^= 1;
  struct Case {
    const char* what;
    IoResult<Bytes> outcome;
    bool unsent;
    std::optional<std::string> said;
  };
  const Case cases[] = {
      {"unreadable", Err(IoError::from_errno("read x", EIO)), false,
       block + "is marked resident but unreadable (read x: Input/output error); refetching it from the backend"},
      {"short, and the only copy", Bytes(60, 1), true,
       block + "is 60 bytes, expected 64; it is unsynced and has no other copy, so the read fails"},
      {"other bytes", other, false,
       block + "has its expected 64 bytes but hashes to " + platform::to_hex(cipher::block_hash(other)) +
           "; refetching it from the backend"},
      {"intact", b.plain, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    row.unsent = c.unsent;
    EXPECT_EQ(integrity_warning(row, c.outcome), c.said);
  }
}

// All three blocks are passed in, but just the located one may go. The unsent and the unlocated
// block must keep their files, since the index refuses to mark them lost.
TEST(DropDamaged, ForgetsOnlyBlocksTheIndexCanFetchAgain) {
  Drive d;
  Cache& c = d.open();
  resident_block(d, numbered(1), 100, 1, BlockIs::Located);
  resident_block(d, numbered(2), 200, 2, BlockIs::Unsent);
  resident_block(d, numbered(3), 300, 3, BlockIs::Clean);  // no backend location: nothing fetches it again
  // Brings the count to 100 + 200 + 300 = 600. The subtraction stops at zero, so a count that
  // started too low would hide a wrong result.
  ASSERT_TRUE(c.resync_resident().ok());
  auto given = c.drop_damaged({{numbered(1), 100}, {numbered(2), 200}, {numbered(3), 300}});
  ASSERT_TRUE(given.ok()) << given.error().text();
  EXPECT_EQ(*given, 100u);
  EXPECT_FALSE(has_file(d, numbered(1)));
  EXPECT_FALSE(d.resident_in_index(numbered(1)));
  EXPECT_TRUE(has_file(d, numbered(2)));
  EXPECT_TRUE(has_file(d, numbered(3)));
  // 600 less the 100 of the located block; refused blocks must not be subtracted.
  EXPECT_EQ(c.resident, 500u);
}

// The same two failures are settled with and without force. Unforced, the missing intact block
// makes settle return an empty optional and keep both files; forced, both blocks are forgotten and
// resident falls from 200 to 0.
TEST(Settle, NothingIsTouchedWhenNoBlockReadBackIntactUnlessForced) {
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    Drive d;
    Cache& c = d.open();
    resident_block(d, numbered(1), 100, 1, BlockIs::Located);
    resident_block(d, numbered(2), 100, 2, BlockIs::Located);
    ASSERT_TRUE(c.resync_resident().ok());
    // The Unverified outcome comes first on purpose: it must neither raise the count in the
    // message above 2 nor be quoted as the first failure.
    std::vector<Verification> outcomes = {
        {numbered(9), 10, VerifyKind::Unverified, "nine"},
        {numbered(1), 100, VerifyKind::Failed, "block one failed"},
        {numbered(2), 100, VerifyKind::Failed, "block two failed"},
    };
    testing::StderrCapture err;
    auto settled = c.settle(outcomes, force);
    ASSERT_TRUE(settled.ok()) << settled.error().text();
    EXPECT_EQ(settled->has_value(), force);
    EXPECT_EQ(err.count("pelkos-core: readiness: cannot verify: none of 2 resident pinned block(s) read back intact"),
              force ? 0u : 1u);
    EXPECT_EQ(err.count("nothing was unclaimed or unlinked. First: block one failed"), force ? 0u : 1u);
    EXPECT_EQ(has_file(d, numbered(1)), !force);
    EXPECT_EQ(c.resident, force ? 0u : 200u);
  }
}

// With no outcome verified there is no sign of a wrong key or volume, so settle reports instead of
// refusing, even unforced. Block two was never placed on the drive, which shows that an Unverified
// outcome gets decision 3 without the index being asked.
TEST(Settle, OutcomesAllUnverifiedSettleWithEveryBlockLeftAlone) {
  Drive d;
  Cache& c = d.open();
  resident_block(d, numbered(1), 100, 1, BlockIs::Located);
  auto settled = c.settle({{numbered(1), 100, VerifyKind::Unverified, "one"},
                           {numbered(2), 100, VerifyKind::Unverified, "two"}},
                          false);
  ASSERT_TRUE(settled.ok()) << settled.error().text();
  ASSERT_TRUE(settled->has_value());
  EXPECT_EQ((*settled)->decisions, (std::map<Hash, uint8_t>{{numbered(1), 3}, {numbered(2), 3}}));
  EXPECT_TRUE(has_file(d, numbered(1)));
}

// Covers the four decisions in one unforced run. The single intact block is what lets the run go
// past the refusal.
TEST(Settle, EachBlockGetsTheDecisionOfItsFirstOutcome) {
  Drive d;
  Cache& c = d.open();
  Hash intact = numbered(1), lost = numbered(2), only_copy = numbered(3), gone = numbered(4), unsure = numbered(5);
  resident_block(d, intact, 10, 1, BlockIs::Located);
  resident_block(d, lost, 20, 2, BlockIs::Located);
  resident_block(d, only_copy, 30, 3, BlockIs::Unsent);
  resident_block(d, unsure, 50, 5, BlockIs::Located);
  // Resident starts at 10 + 20 + 30 + 50 = 110; the block called gone is never placed, so it adds
  // nothing.
  ASSERT_TRUE(c.resync_resident().ok());
  // The last entry repeats the intact block as Failed. Were it acted on, a good located block
  // would be unclaimed and its file removed.
  std::vector<Verification> outcomes = {
      {intact, 10, VerifyKind::Intact, "one"},
      {lost, 20, VerifyKind::Failed, "block two read back wrong"},
      {only_copy, 30, VerifyKind::Failed, "block three read back wrong"},
      {gone, 40, VerifyKind::Failed, "block four is not resident"},
      {unsure, 50, VerifyKind::Uncertain, "block five: EINTR"},
      {intact, 10, VerifyKind::Failed, "a later outcome of block one"},
  };
  testing::StderrCapture err;
  auto settled = c.settle(outcomes, false);
  ASSERT_TRUE(settled.ok()) << settled.error().text();
  ASSERT_TRUE(settled->has_value());
  const SettleReport& r = **settled;
  EXPECT_EQ(r.decisions, (std::map<Hash, uint8_t>{{intact, 0}, {lost, 1}, {only_copy, 2}, {gone, 3}, {unsure, 3}}));
  EXPECT_EQ(r.blocks_unclaimed, 1u);
  EXPECT_EQ(r.bytes_unclaimed, 20u);
  EXPECT_FALSE(has_file(d, lost));
  EXPECT_TRUE(has_file(d, intact));
  EXPECT_TRUE(has_file(d, only_copy));
  // 110 less the 20 bytes of the one block that was unclaimed.
  EXPECT_EQ(c.resident, 90u);
  EXPECT_EQ(err.count("pelkos-core: readiness: block " + platform::to_hex(only_copy) +
                      " failed verification and nothing can fetch it again (unsynced, staged, retained, or no "
                      "backend location); left on disk as found"),
            1u);
  EXPECT_EQ(err.count("block five: EINTR. Left alone: the error says nothing about its bytes"), 1u);
  EXPECT_EQ(err.count("block two read back wrong"), 1u);
  EXPECT_EQ(err.count("a later outcome of block one"), 0u);
}

}  // namespace
}  // namespace pelk::cache
