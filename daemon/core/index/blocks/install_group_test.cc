// Group commit of installs: the installs of one group answer each their own outcome, a flush that
// fails fails every one of them with one sentence, savers that arrive while a commit runs share
// the next one and are each answered only once it is done, and the kept connections are reused.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "daemon/core/index/blocks/blocks_test_support.h"
#include "daemon/core/index/blocks/install_group.h"
#include "daemon/core/index/connections.h"
#include "daemon/core/index/turns.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

namespace pelk::index::test {
namespace {

std::vector<chunk::Block> map_of(uint32_t count, uint32_t len, uint32_t first_hash) {
  std::vector<chunk::Block> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(chunk::Block{h(first_hash + i), uint64_t{i} * len, len});
  return out;
}

int64_t version_of(Index& ix, int64_t id) {
  auto v = ix.content_version(id);
  EXPECT_TRUE(v.ok());
  return v.ok() ? *v : -1;
}

struct Together : ::testing::Test {
  Drive d;
  Index ix = d.open();
  Progress always = [](uint64_t) { return true; };
  Progress gone = [](uint64_t) { return false; };
};

// One group holds good installs and bad ones: each bad one answers its own error and leaves no
// row, and the good ones around it are committed.
TEST_F(Together, EachInstallAnswersItsOwnOutcomeAndABadOneFailsOnlyItself) {
  auto& c = ix.conn();
  for (int64_t id : {11, 12, 13, 14}) file(c, id, 0);
  const auto good = map_of(2, 10, 100);
  const auto gap = std::vector<chunk::Block>{chunk::Block{h(200), 0, 10}, chunk::Block{h(201), 15, 5}};
  const auto also_good = map_of(1, 20, 300);
  const auto caller_left = map_of(1, 20, 400);
  const Install first{Install::Item{11, 0}}, stale{Install::Item{12, 7}}, bad{Install::Item{13, 0}},
      path{Install::Path{"/made/here.txt"}}, left{Install::Item{14, 0}};
  std::vector<TogetherInstall> asks = {
      {&first, 20, &good, std::nullopt, &always},      {&stale, 20, &good, std::nullopt, &always},
      {&bad, 20, &gap, std::nullopt, &always},         {&path, 20, &also_good, std::nullopt, &always},
      {&left, 20, &caller_left, std::nullopt, &gone},
  };
  auto answers = ix.install_together(asks);
  ASSERT_EQ(answers.size(), 5u);
  ASSERT_TRUE(answers[0].ok()) << answers[0].error().display();
  ASSERT_FALSE(answers[1].ok());
  EXPECT_TRUE(answers[1].error().is<IndexError::Stale>()) << answers[1].error().debug();
  ASSERT_FALSE(answers[2].ok());
  EXPECT_TRUE(answers[2].error().is<IndexError::BadMap>()) << answers[2].error().debug();
  ASSERT_TRUE(answers[3].ok()) << answers[3].error().display();
  EXPECT_EQ(answers[3]->path, "/made/here.txt");
  ASSERT_FALSE(answers[4].ok());

  Index other = d.open();  // committed: another connection sees it
  EXPECT_EQ(static_cast<uint64_t>(version_of(other, 11)), answers[0]->generation);
  EXPECT_EQ(int_of(other.conn(), "SELECT COUNT(*) FROM blocks WHERE file_id = 11"), 2);
  EXPECT_EQ(int_of(other.conn(), "SELECT COUNT(*) FROM blocks WHERE file_id IN (12, 13, 14)"), 0);
  EXPECT_EQ(version_of(other, 12), 0);
  EXPECT_EQ(int_of(other.conn(), "SELECT COUNT(*) FROM blocks WHERE file_id = " + std::to_string(answers[3]->id)), 1);
  EXPECT_EQ(int_of(other.conn(), "SELECT COUNT(*) FROM objects WHERE hash = " + hx(400)), 0);
  EXPECT_EQ(int_of(ix.conn(), "PRAGMA synchronous"), 1);  // NORMAL again after the group
}

// The group's flush of the log comes after its commit, so a flush that fails cannot take the
// installs back: every install of the group answers, in one sentence, that it committed and is
// visible but may not survive a power cut, never that it was saved; an install that failed on its
// own keeps its own error, and with the log flushable again the next install answers as usual.
TEST(InstallGroupFlush, AFlushThatFailsAfterTheCommitAnswersEveryInstallOfTheGroupAsNotKnownToLast) {
  Drive d;
  Index setup = d.open();
  for (int64_t id : {21, 22, 23, 24}) file(setup.conn(), id, 0);
  Connections kept(d.path);
  InstallGroup group(kept);
  const Progress always = [](uint64_t) { return true; };
  ASSERT_TRUE(group.install(Install{Install::Item{24, 0}}, 10, map_of(1, 10, 40), std::nullopt, always).ok());
  {
    // A group that settles keeps its connection while the next one commits: two kept connections,
    // each with the log open, since none can be opened while its name dangles.
    auto one = kept.take(), two = kept.take();
    ASSERT_TRUE(one.ok() && two.ok());
    EXPECT_EQ(int_of((*one)->conn(), "SELECT COUNT(*) FROM files WHERE id = 24"), 1);
    EXPECT_EQ(int_of((*two)->conn(), "SELECT COUNT(*) FROM files WHERE id = 24"), 1);
  }
  Index holder = d.open();
  ASSERT_TRUE(holder.conn().begin().ok());
  // SQLite goes on writing the log through the descriptors it holds; the flush opens it by name,
  // which now dangles.
  const std::string wal = d.path + "-wal";
  std::filesystem::rename(wal, wal + ".aside");
  std::filesystem::create_symlink(d.dir.join("nowhere"), wal);

  struct Saver {
    int64_t id;
    std::vector<chunk::Block> blocks;
    std::string answer;
  };
  std::vector<Saver> savers = {{21, map_of(2, 10, 10), ""},
                               {22, map_of(2, 10, 20), ""},
                               {23, {chunk::Block{h(30), 0, 10}, chunk::Block{h(31), 15, 5}}, ""}};
  pelk::testing::StderrCapture err;
  std::vector<std::thread> threads;
  const auto start = [&](Saver& saver) {
    threads.emplace_back([&, s = &saver] {
      const Install target{Install::Item{s->id, 0}};
      auto done = with_write_wait(std::chrono::seconds(120),
                                  [&] { return group.install(target, 20, s->blocks, std::nullopt, always); });
      s->answer = done ? "installed" : done.error().display();
    });
  };
  // The third's map has a gap, refused before its group asks for the write lock: leading a group
  // alone it would be answered at once. So it comes once one of the other two leads, held by the
  // lock, and the other waits; then it waits beside that one.
  start(savers[0]);
  start(savers[1]);
  ASSERT_TRUE(pelk::testing::eventually([&] { return group.waiting() == 1; }));
  start(savers[2]);
  ASSERT_TRUE(pelk::testing::eventually([&] { return group.waiting() == savers.size() - 1; }));
  ASSERT_TRUE(holder.conn().commit().ok());
  for (std::thread& t : threads) t.join();
  std::filesystem::remove(wal);
  std::filesystem::rename(wal + ".aside", wal);

  for (const Saver& s : {savers[0], savers[1]}) {
    EXPECT_EQ(s.answer.rfind("an install committed and is visible, but flushing the index failed (", 0), 0u) << s.answer;
    EXPECT_NE(s.answer.find("flushing " + wal + ": "), std::string::npos) << s.answer;
    EXPECT_NE(s.answer.find("): whether it survives a power cut is not known"), std::string::npos) << s.answer;
  }
  EXPECT_EQ(savers[0].answer, savers[1].answer);
  EXPECT_NE(savers[2].answer.find("gap"), std::string::npos) << savers[2].answer;
  EXPECT_EQ(err.count("flushing the index's WAL failed"), 1u) << err.text();

  Index other = d.open();
  EXPECT_EQ(version_of(other, 21), 1);  // committed before the flush: it is there
  EXPECT_EQ(version_of(other, 22), 1);
  EXPECT_EQ(version_of(other, 23), 0);
  EXPECT_TRUE(group.install(Install{Install::Item{21, 1}}, 10, map_of(1, 10, 50), std::nullopt, always).ok());
}

// The first saver leads a group that waits for the index's write lock (held by another
// connection); the fifteen that arrive meanwhile queue and go in the next group together. Each
// is answered only once the commit that holds its install is done: another connection then sees
// its new version.
TEST(InstallGroupCommit, SaversThatArriveTogetherShareOneCommitAndAreAnsweredAfterIt) {
  Drive d;
  Index setup = d.open();
  constexpr int kSavers = 16;
  for (int64_t id = 1; id <= kSavers; ++id) file(setup.conn(), 100 + id, 0);
  Connections kept(d.path);
  InstallGroup group(kept);
  Index holder = d.open();
  ASSERT_TRUE(holder.conn().begin().ok());

  std::atomic<int> answered{0};
  std::atomic<int> seen_committed{0};
  std::vector<std::thread> savers;
  std::vector<std::string> failures(kSavers);
  for (int i = 0; i < kSavers; ++i) {
    savers.emplace_back([&, i] {
      const int64_t id = 101 + i;
      const Install target{Install::Item{id, 0}};
      const auto blocks = map_of(1, 10, 1000 + static_cast<uint32_t>(i));
      const Progress always = [](uint64_t) { return true; };
      auto done = with_write_wait(std::chrono::seconds(120),
                                  [&] { return group.install(target, 10, blocks, std::nullopt, always); });
      ++answered;
      if (!done) {
        failures[static_cast<size_t>(i)] = done.error().display();
        return;
      }
      auto look = Index::open(d.path);
      if (look && look->content_version(id).ok() && static_cast<uint64_t>(*look->content_version(id)) == done->generation) {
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
  const InstallGroup::Counts counts = group.counts();
  EXPECT_EQ(counts.installs, static_cast<uint64_t>(kSavers));
  EXPECT_EQ(counts.groups, 2u);
  EXPECT_LE(kept.opened(), 2u);  // the groups ran on kept connections, not one per save
}

// A group ended by an exception (here a caller's progress callback that throws) still answers
// every member, as not known to have landed, and the next group runs: a member left without an
// answer would wait for ever, and every install of the drive after it.
TEST(InstallGroupCommit, AGroupEndedByAnExceptionAnswersEveryMemberAndTheNextGroupRuns) {
  Drive d;
  Index setup = d.open();
  constexpr int kSavers = 4;
  for (int64_t id = 1; id <= kSavers + 1; ++id) file(setup.conn(), 100 + id, 0);
  Connections kept(d.path);
  InstallGroup group(kept);
  Index holder = d.open();
  ASSERT_TRUE(holder.conn().begin().ok());
  std::vector<std::string> answers(kSavers);
  std::vector<std::thread> savers;
  for (int i = 0; i < kSavers; ++i) {
    savers.emplace_back([&, i] {
      const Install target{Install::Item{101 + i, 0}};
      const auto blocks = map_of(1, 10, 2000 + static_cast<uint32_t>(i));
      const Progress progress = [i](uint64_t) -> bool {
        if (i == 2) throw std::runtime_error("the caller's progress broke");
        return true;
      };
      auto done = with_write_wait(std::chrono::seconds(120),
                                  [&] { return group.install(target, 10, blocks, std::nullopt, progress); });
      answers[static_cast<size_t>(i)] = done ? "installed" : done.error().display();
    });
  }
  // The first saver leads and waits for the lock; the others, the thrower among them, queue.
  ASSERT_TRUE(pelk::testing::eventually([&] { return group.waiting() == kSavers - 1; }));
  ASSERT_TRUE(holder.conn().commit().ok());
  for (std::thread& t : savers) t.join();
  int unknown = 0;
  for (int i = 0; i < kSavers; ++i) {
    const std::string& a = answers[static_cast<size_t>(i)];
    if (a == "installed") continue;
    EXPECT_EQ(a, "item " + std::to_string(101 + i) +
                     ": its save may have landed (its group's install failed: the caller's progress broke); "
                     "nothing shows it now, and the next start publishes it whole or takes it out");
    ++unknown;
  }
  // The thrower's group answers not known, all of it: the first saver to arrive, leading alone,
  // or the three that queued behind it.
  EXPECT_NE(answers[2], "installed");
  EXPECT_TRUE(unknown == 1 || unknown == kSavers - 1) << unknown;
  const Install next{Install::Item{101 + kSavers, 0}};
  const Progress always = [](uint64_t) { return true; };
  EXPECT_TRUE(group.install(next, 10, map_of(1, 10, 3000), std::nullopt, always).ok());
}

TEST(KeptConnections, ALeaseGivenBackIsTakenAgainAndATransactionLeftOpenIsRolledBack) {
  Drive d;
  Index setup = d.open();
  Connections kept(d.path, 2);
  for (int i = 0; i < 50; ++i) {
    auto lease = kept.take();
    ASSERT_TRUE(lease.ok()) << lease.error().display();
    if (i == 0) {
      ASSERT_TRUE((*lease)->conn().begin().ok());
      exec((*lease)->conn(), "INSERT INTO files (id, parent, name, size) VALUES (77, 0, 'left', 0)");
    }
  }
  EXPECT_EQ(kept.opened(), 1u);
  EXPECT_EQ(int_of(setup.conn(), "SELECT COUNT(*) FROM files WHERE id = 77"), 0);
  {
    auto a = kept.take(), b = kept.take(), c = kept.take();  // three at once: two more opened
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  }
  EXPECT_EQ(kept.opened(), 3u);
  auto again = kept.take();  // two of the three were kept
  EXPECT_EQ(kept.opened(), 3u);
}

}  // namespace
}  // namespace pelk::index::test
