// Group commit of commits' last claims: the claims of one group answer each their own outcome (a
// check that says no and a claim that fails leave the others committed), and savers that arrive
// while a group waits for the write lock share the next transaction, each answered after it.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "daemon/core/index/blocks/blocks_test_support.h"
#include "daemon/core/index/blocks/claim_group.h"
#include "daemon/core/index/connections.h"
#include "daemon/core/index/turns.h"
#include "testing/eventually.h"

namespace pelk::index::test {
namespace {

chunk::Block blk(uint32_t n, uint64_t offset, uint32_t len) { return chunk::Block{h(n), offset, len}; }

TEST(ClaimTogether, EachClaimAnswersItsOwnOutcomeAndTheOthersAreCommitted) {
  Drive d;
  Index ix = d.open();
  // Session 3's rows are refused by the index, as a claim that fails part-way would be: the rows
  // it wrote before the refusal must not stay.
  exec(ix.conn(), "CREATE TEMP TRIGGER refuse_three BEFORE INSERT ON pending WHEN NEW.session = 3 "
                  "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END");
  const std::vector<chunk::Block> one{blk(1, 0, 10)}, two{blk(2, 0, 20)}, three{blk(3, 0, 30)}, four{blk(4, 0, 40)};
  const std::optional<StagedFile> file = StagedFile{"/s/a", 1, 2, StagedStamp{40, 7}};
  const std::optional<StagedFile> none;
  const std::function<bool()> yes = [] { return true; }, no = [] { return false; };
  const std::vector<TogetherClaim> claims = {
      {1, &one, &file, &yes}, {2, &two, &none, &no}, {3, &three, &none, &yes}, {4, &four, &none, &yes}};
  auto answers = ix.claim_together(claims);
  ASSERT_EQ(answers.size(), 4u);
  ASSERT_TRUE(answers[0].ok()) << answers[0].error().display();
  EXPECT_EQ(*answers[0], std::optional<uint64_t>(10));
  ASSERT_TRUE(answers[1].ok()) << answers[1].error().display();
  EXPECT_EQ(*answers[1], std::nullopt) << "its check said no";
  EXPECT_FALSE(answers[2].ok());
  ASSERT_TRUE(answers[3].ok()) << answers[3].error().display();
  EXPECT_EQ(*answers[3], std::optional<uint64_t>(40));

  Index other = d.open();  // committed: another connection sees it
  auto& c = other.conn();
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM pending WHERE session IN (2, 3)"), 0);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM objects WHERE hash IN (" + hx(2) + ", " + hx(3) + ")"), 0);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM pending WHERE session IN (1, 4)"), 2);
  EXPECT_EQ(int_of(c, "SELECT size * 100 + mtime_ns FROM staged_stamp WHERE session = 1"), 4007);
}

TEST(ClaimGroupCommit, SaversThatArriveTogetherShareOneTransactionAndAreAnsweredAfterIt) {
  Drive d;
  Connections kept(d.path);
  ClaimGroup group(kept);
  Index holder = d.open();
  ASSERT_TRUE(holder.conn().begin().ok());
  constexpr int kSavers = 16;
  std::atomic<int> answered{0};
  std::atomic<int> seen_committed{0};
  std::vector<std::string> failures(kSavers);
  std::vector<std::thread> savers;
  for (int i = 0; i < kSavers; ++i) {
    savers.emplace_back([&, i] {
      const uint64_t session = 100 + static_cast<uint64_t>(i);
      const std::vector<chunk::Block> blocks{blk(1000 + static_cast<uint32_t>(i), 0, 10)};
      const std::optional<StagedFile> file;
      const std::function<bool()> yes = [] { return true; };
      auto done = with_write_wait(std::chrono::seconds(120), [&] { return group.claim(session, blocks, file, yes); });
      ++answered;
      if (!done || *done != std::optional<uint64_t>(10)) {
        failures[static_cast<size_t>(i)] = done ? "claimed nothing" : done.error().display();
        return;
      }
      auto look = Index::open(d.path);
      if (look && int_of(look->conn(), "SELECT count(*) FROM pending WHERE session = " + std::to_string(session)) == 1) {
        ++seen_committed;
      }
    });
  }
  // The first saver leads and waits for the lock; every other one queues behind it.
  ASSERT_TRUE(pelk::testing::eventually([&] { return group.waiting() == kSavers - 1; }));
  EXPECT_EQ(answered.load(), 0);
  ASSERT_TRUE(holder.conn().commit().ok());
  for (std::thread& t : savers) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(seen_committed.load(), kSavers);
  const ClaimGroup::Counts counts = group.counts();
  EXPECT_EQ(counts.claims, static_cast<uint64_t>(kSavers));
  EXPECT_EQ(counts.groups, 2u);
  EXPECT_LE(kept.opened(), 2u);  // the groups ran on kept connections, not one per save
}

}  // namespace
}  // namespace pelk::index::test
