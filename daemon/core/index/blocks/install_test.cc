#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <regex>
#include <thread>

#include "daemon/core/index/blocks/blocks_test_support.h"
#include "daemon/core/index/blocks/step_clock.h"
#include "daemon/core/index/turns.h"
#include "testing/crash.h"
#include "testing/log_capture.h"

namespace pelk::index::test {
namespace {

std::vector<chunk::Block> map_of(uint32_t count, uint32_t len, uint32_t first_hash = 1) {
  std::vector<chunk::Block> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(chunk::Block{h(first_hash + i), uint64_t{i} * len, len});
  return out;
}

// Sets this thread's step rows and step clock, and puts the defaults back when dropped.
struct Stepped {
  Stepped(uint64_t rows, platform::NanosClock clock) {
    set_step_rows(rows);
    set_step_clock(std::move(clock));
  }
  ~Stepped() {
    set_step_rows(kStepRows);
    set_step_clock({});
  }
};

struct Installs : ::testing::Test {
  Drive d;
  Index ix = d.open();
  Progress always = [](uint64_t) { return true; };
};

TEST_F(Installs, EachVariantFindsOrMakesItsTarget) {
  auto& c = ix.conn();
  exec(c, "INSERT INTO files (id, parent, name, dir, size) VALUES (5, 0, 'box', 1, 0)");
  file(c, 6, 0, 5, "r.txt");
  struct Case {
    Install install;
    std::string path;  // expected path of the installed file
  } cases[] = {
      {{Install::Path{"/a/b/new.txt"}}, "/a/b/new.txt"},
      {{Install::Child{5, "child.txt"}}, "/box/child.txt"},
      {{Install::Item{6, 0}}, "/box/r.txt"},
      {{Install::ConflictCopy{5, "r.txt", "Mac"}}, "/box/r (conflict copy, Mac).txt"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.install.describe());
    auto r = ix.install_map(k.install, 20, map_of(2, 10));
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(r->path, k.path);
    EXPECT_EQ(r->generation, 1u);
    EXPECT_EQ(ix.block_count(r->id).value(), 2u);
    EXPECT_EQ(int_of(c, "SELECT size FROM files WHERE id = " + std::to_string(r->id)), 20);
  }
  EXPECT_EQ(int_of(c, "SELECT count FROM conflict_copies"), 1);
  // Onto an existing file of the name: same id, new map.
  auto again = ix.install_map({Install::Path{"/a/b/new.txt"}}, 10, map_of(1, 10, 50));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->generation, 2u);

  struct Refusal {
    Install install;
    uint64_t size;
    std::vector<chunk::Block> blocks;
    std::string text;
  } refusals[] = {
      {{Install::Path{"/"}}, 0, {}, "/: is a folder"},
      {{Install::Path{"/box"}}, 0, {}, "box: is a folder"},
      {{Install::Child{6, "x"}}, 0, {}, "id 6: not a folder"},
      {{Install::Item{6, 0}}, 0, {}, "item 6: its content changed after this write was checked; nothing was installed"},
      {{Install::Item{6, 1}}, 20, {chunk::Block{h(1), 1, 19}}, "item 6 at version 1: block map has a gap or overlap"},
      {{Install::Item{6, 1}}, 21, map_of(2, 10), "item 6 at version 1: block map does not cover the file size"},
  };
  for (const Refusal& k : refusals) {
    auto r = ix.install_map(k.install, k.size, k.blocks);
    ASSERT_FALSE(r.ok()) << k.text;
    EXPECT_EQ(r.error().display(), k.text);
  }
  EXPECT_EQ(ix.install_map({Install::Item{6, 1}}, 0, {})->generation, 2u);  // an empty map for size 0
}

TEST_F(Installs, ObligationsFollowTheNewMapAndProgressCanStopIt) {
  auto& c = ix.conn();
  file(c, 1, 0);
  ASSERT_TRUE(ix.install_map({Install::Item{1, 0}}, 20, map_of(2, 10, 1)).ok());
  // New map reuses hash 2 and adds 3: hash 1 loses its obligation, 2 keeps it.
  ASSERT_TRUE(ix.install_map({Install::Item{1, 1}}, 20, {{h(2), 0, 10}, {h(3), 10, 10}}).ok());
  EXPECT_EQ(int_of(c, "SELECT group_concat(dirty_seq IS NOT NULL, '') FROM (SELECT dirty_seq FROM objects "
                      "ORDER BY hash)"),
            11);  // "011"
  const std::string state = "SELECT group_concat(hex(hash) || dirty_seq, ',') FROM (SELECT * FROM objects ORDER BY hash)";
  std::string before = text_of(c, state);
  auto stopped = ix.install_map_reporting({Install::Item{1, 2}}, 10, map_of(1, 10, 9), std::nullopt,
                                          [](uint64_t) { return false; });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().display(), "item 1: the caller that asked for it is gone; nothing was installed");
  EXPECT_EQ(text_of(c, state), before);
  EXPECT_EQ(ix.content_version(1).value(), 2);
}

TEST_F(Installs, SteppedInstallWritesInStepsSealsAndReleasesTheSession) {
  auto& c = ix.conn();
  file(c, 1, 0);
  auto blocks = map_of(1000, 4);
  ASSERT_TRUE(ix.stage_pending_from(7, blocks, StagedFile{"/s", 1, 1}).ok());
  std::vector<uint64_t> asked;
  IndexResult<Installed> r = Err(IndexError::Stale{1, "not run"});
  {
    // A clock that stands still: every step ends on its rows, however slowly the machine runs.
    Stepped frozen(300, [] { return int64_t{0}; });
    r = ix.install_map_batched({Install::Item{1, 0}}, 4000, blocks, 7, [&](uint64_t n) {
      asked.push_back(n);
      return true;
    });
  }
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->generation, 1u);
  EXPECT_EQ(asked, (std::vector<uint64_t>{0, 300, 600, 900, 1000}));
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM installing"), 0);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM pending") + int_of(c, "SELECT count(*) FROM staged_map"), 0);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM objects WHERE dirty_seq IS NOT NULL"), 1000);
  auto read = ix.read_map(1, 0, 4000);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ((*read)->blocks.size(), 1000u);
}

TEST_F(Installs, AStoppedSteppedInstallIsUnwound) {
  auto& c = ix.conn();
  file(c, 1, 0);
  set_step_rows(100);
  testing::StderrCapture err;
  auto r = ix.install_map_batched({Install::Item{1, 0}}, 4000, map_of(1000, 4), std::nullopt,
                                  [](uint64_t n) { return n < 200; });
  set_step_rows(kStepRows);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "item 1: the caller that asked for it is gone; nothing was installed");
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM blocks") + int_of(c, "SELECT count(*) FROM installing"), 0);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM objects WHERE dirty_seq IS NOT NULL"), 0);
  // Steps also end on time, so a slow machine can have written more than two steps' rows when the
  // caller is found gone: whatever was written is what the line counts as removed.
  std::smatch said;
  const std::string text = err.text();
  ASSERT_TRUE(std::regex_search(text, said, std::regex("the ([0-9]+) rows it had written are removed"))) << text;
  EXPECT_GE(std::stoul(said[1].str()), 200u) << text;
}

TEST_F(Installs, UnwindingGoesIn4096RowStepsAndKeepsSharedObligations) {
  auto& c = ix.conn();
  file(c, 1, 0);
  file(c, 2, 4);
  exec(c, "BEGIN");
  for (uint32_t i = 0; i < 10000; ++i) {
    object(c, i + 1, 1, true, 0, i + 1);
    block(c, 1, i, i, i + 1);
  }
  block(c, 2, 0, 0, 5);
  exec(c, "INSERT INTO installing (file_id, session, version, started, size, mtime) VALUES (1, 0, 0, 0, 10000, 5)");
  exec(c, "COMMIT");
  auto n = ix.unwind_install(1, true);
  ASSERT_TRUE(n.ok()) << n.error().display();
  EXPECT_EQ(*n, 10000u);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM installing"), 0);
  EXPECT_EQ(int_of(c, "SELECT count(*) FROM objects WHERE dirty_seq IS NOT NULL"), 1);  // hash 5, file 2 maps it
  EXPECT_EQ(ix.unwind_install(1, true).value(), 0u);  // gone already
}

TEST_F(Installs, AFailedFlushDuringUnwindIsAnUnknownOutcome) {
  auto& c = ix.conn();
  file(c, 1, 0);
  object(c, 1, 1, true, 0, 1);
  block(c, 1, 0, 0, 1);
  exec(c, "INSERT INTO installing (file_id, session, version, started, size, mtime) VALUES (1, 0, 0, 0, 1, 5)");
  // With the WAL file made unreadable as a file, the flush after taking the seal back fails.
  std::string wal = d.path + "-wal";
  ASSERT_TRUE(std::filesystem::exists(wal));
  ix.checkpoint_passive().value();
  exec(c, "PRAGMA wal_checkpoint(TRUNCATE)");
  // SQLite keeps writing through its open descriptor; the flush opens the file by its name, which
  // now dangles.
  std::filesystem::rename(wal, wal + ".aside");
  std::filesystem::create_symlink(d.dir.join("nowhere"), wal);
  auto r = ix.unwind_install(1, true);
  std::filesystem::remove(wal);
  std::filesystem::rename(wal + ".aside", wal);
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().is<IndexError::InstallUnknown>()) << r.error().debug();
  EXPECT_NE(r.error().display().find("the commit taking its seal back was not flushed"), std::string::npos);
}

TEST_F(Installs, RecoveryPublishesWholeSealedInstallsAndUnwindsTheRest) {
  auto& c = ix.conn();
  for (int64_t id = 1; id <= 4; ++id) file(c, id, 0);
  for (uint32_t n = 1; n <= 2; ++n) object(c, n, 10, true, 0, n);
  for (int64_t id = 1; id <= 4; ++id) {
    block(c, id, 0, 0, 1);
    if (id != 2) block(c, id, 1, 10, 2);  // file 2's map ends short
  }
  exec(c, "INSERT INTO installing (file_id, session, version, started, size, mtime) VALUES "
          "(1, 0, 0, 0, 20, 777), (2, 0, 0, 0, 20, 777), (3, 0, 0, 0, NULL, NULL), (4, 0, 0, 0, 20, 777)");
  exec(c, "UPDATE files SET generation = 3 WHERE id = 4");  // replaced since
  testing::StderrCapture err;
  auto r = ix.recover_installs();
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(*r, (std::vector<Recovered>{{true, 1, 1}, {false, 2, 1}, {false, 3, 2}, {false, 4, 2}}));
  EXPECT_EQ(text_of(c, "SELECT size || ',' || mtime || ',' || generation FROM files WHERE id = 1"), "20,777,1");
  EXPECT_NE(err.text().find("item 2: its install was sealed at 20 bytes but its map is not whole (1 rows, last "
                            "Some(0), ending at Some(10))"),
            std::string::npos)
      << err.text();
  EXPECT_TRUE(ix.recover_installs()->empty());
}

// A child killed inside an install in steps leaves what the next open's recovery settles.
TEST(InstallCrashes, KilledBeforeTheSealIsUnwoundAfterItIsPublished) {
  for (const char* point : {"install-sealing", "install-sealed"}) {
    SCOPED_TRACE(point);
    Drive d;
    {
      Index ix = d.open();
      file(ix.conn(), 1, 0);
    }
    auto end = testing::run_child(
        [&] {
          Index ix = d.open();
          set_step_rows(100);
          (void)ix.install_map_batched({Install::Item{1, 0}}, 4000, map_of(1000, 4), std::nullopt,
                                       [](uint64_t) { return true; });
        },
        testing::FaultArm{point});
    ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
    Index ix = d.open();
    auto r = ix.recover_installs();
    ASSERT_TRUE(r.ok()) << r.error().display();
    ASSERT_EQ(r->size(), 1u);
    bool sealed = std::string(point) == "install-sealed";
    EXPECT_EQ((*r)[0].published, sealed);
    EXPECT_EQ(ix.content_version(1).value(), sealed ? 1 : 0);
    EXPECT_EQ(int_of(ix.conn(), "SELECT size FROM files WHERE id = 1"), sealed ? 4000 : 0);
    EXPECT_EQ(ix.block_count(1).value(), sealed ? 1000u : 0u);
  }
}

// A step ends as soon as another thread's writer waits for the lock, so that writer's wait is one
// commit rather than the rest of the step (a writer with a short budget would give up first). The
// step clock stands still, so without that the whole map goes in one step and the writer gets in
// only after it. The clock's 100th reading, after 99 blocks, is the hand-off: it lets the writer
// start and returns once the writer is seen waiting. Later readings look for the writer's row
// through a reader of their own.
TEST(InstallTurns, AWaitingWriterGetsItsTurnBetweenSteps) {
  Drive d;
  {
    Index ix = d.open();
    file(ix.conn(), 1, 0);
    file(ix.conn(), 2, 0);
  }
  Index ix = d.open();
  Index reader = d.open();
  const IndexKey key = ix.key();
  std::promise<void> go;
  std::atomic<bool> wrote{false};
  std::thread other([&, ready = go.get_future()]() mutable {
    Index mine = d.open();
    ready.wait();
    wrote = mine.set_pin_failure(2, "probe", 1).ok();
  });
  constexpr uint64_t kBlocks = 400;
  std::vector<uint64_t> asked;  // the install's progress reports; this thread only
  std::optional<uint64_t> seen_after;  // the last report before the writer's row was first seen
  int readings = 0;
  auto hand_off = [&]() -> int64_t {
    if (++readings == 100) {
      go.set_value();
      const int64_t until = platform::monotonic_nanos() + 60'000'000'000LL;  // ends once it waits
      while (!writer_waiting(key) && platform::monotonic_nanos() < until) std::this_thread::yield();
    } else if (readings > 100 && !seen_after && int_of(reader.conn(), "SELECT count(*) FROM pin_failures") == 1) {
      seen_after = asked.back();
    }
    return 0;
  };
  IndexResult<Installed> r = Err(IndexError::Stale{1, "not run"});
  {
    Stepped frozen(kStepRows, hand_off);
    r = ix.install_map_batched({Install::Item{1, 0}}, kBlocks, map_of(kBlocks, 1), std::nullopt, [&](uint64_t n) {
      asked.push_back(n);
      return true;
    });
  }
  if (readings < 100) go.set_value();  // the hand-off never came: let the writer end
  other.join();
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(ix.block_count(1).value(), kBlocks);
  EXPECT_TRUE(wrote.load());
  EXPECT_EQ(asked, (std::vector<uint64_t>{0, 99, kBlocks}));
  ASSERT_TRUE(seen_after.has_value()) << "the writer's row was never seen";
  EXPECT_LT(*seen_after, kBlocks) << "the writer got in only after the last step";
}

}  // namespace
}  // namespace pelk::index::test
