// The board's tick on a runtime of its own, its 2 s sleeps on a clock the test moves: kept rows
// leave once their copies are gone, a board of kept rows alone is left alone, a row the file could
// not take reaches it on the next tick that can, a landing's progress shows on the next tick, and
// the tick ends once the board is empty and starts again with the next row.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/board/landings_reading.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/eventually.h"
#include "testing/frame_peer_runner.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;
using testing::Fields;
using testing::Rewritten;
using testing::read_landings;

class BoardTick : public ::testing::Test {
 protected:
  pelk::testing::TempDir dir{"board-tick"};
  std::string path = dir.join("landings");
  std::shared_ptr<smb::testing::ManualTimerClock> clock = smb::testing::ManualTimerClock::make();
  pelk::testing::LinkRunner runner;
  std::shared_ptr<Board> board = Board::make(path, runner.io().get_executor(), clock);

  size_t rows() { return read_landings(path).value_or(std::vector<Fields>{}).size(); }
  // Moves the clock to `at` once the tick sleeps until then.
  void tick_at(std::chrono::nanoseconds at) {
    ASSERT_TRUE(clock->await_alarm(at)) << "the tick does not sleep until " << at.count() << " ns";
    clock->advance_to(at);
  }
};

TEST_F(BoardTick, AKeptRowGoesOnTheTickAfterItsCopyIsRemovedAndKeptRowsAloneAreNotRewritten) {
  const std::string first = dir.write("kept/first.txt", "1"), second = dir.write("kept/second.txt", "2");
  board->kept("Work", 1, "first.txt", 1, first, RowState::Kept);
  board->kept("", 2, "second.txt", 1, second, RowState::Unlanded);  // the same for a save that never landed
  ASSERT_EQ(rows(), 2u);
  const Rewritten rewritten(path);

  // Two ticks with both copies in place: the next sleep is set, and the file was not touched.
  tick_at(2s);
  tick_at(4s);
  ASSERT_TRUE(clock->await_alarm(6s));
  EXPECT_FALSE(rewritten());

  // The person moves the first copy away: it leaves on the next tick, not before.
  std::filesystem::rename(first, dir.join("moved.txt"));
  clock->advance_to(5900ms);
  EXPECT_EQ(rows(), 2u);
  clock->advance_to(6s);
  ASSERT_TRUE(eventually([&] { return rows() == 1u; }));
  EXPECT_EQ(read_landings(path)->at(0)[6], second);

  // The last one goes: the file is empty and the tick ends with no sleep left.
  std::filesystem::remove(second);
  tick_at(8s);
  ASSERT_TRUE(eventually([&] { return rows() == 0u && platform::read_file(path).value_or("x").empty(); }));
  ASSERT_TRUE(eventually([&] { return clock->alarms().empty(); }));

  // A row after the tick ended starts it again.
  board->kept("Work", 3, "gone.txt", 1, dir.join("kept/never-made.txt"), RowState::Kept);
  EXPECT_EQ(rows(), 1u);
  tick_at(10s);
  ASSERT_TRUE(eventually([&] { return rows() == 0u; }));
}

TEST_F(BoardTick, ARowThatCouldNotBeWrittenReachesTheFileOnTheNextTickThatCan) {
  // The temporary the board writes through cannot be made: a folder stands in its name, as a full
  // disk refuses it.
  const std::string kept = dir.write("kept/torn.bin", "part");
  std::filesystem::create_directory(path + ".tmp");
  board->kept("Work", 7, "torn.bin", 4, kept, RowState::Unlanded);
  EXPECT_EQ(rows(), 0u);
  tick_at(2s);
  ASSERT_TRUE(clock->await_alarm(4s));
  EXPECT_EQ(rows(), 0u);

  std::filesystem::remove(path + ".tmp");
  clock->advance_to(4s);
  ASSERT_TRUE(eventually([&] { return rows() == 1u; }));
  EXPECT_EQ(read_landings(path)->at(0)[4], "unlanded");

  // Written once, a board of kept rows alone is left alone again.
  const Rewritten rewritten(path);
  tick_at(6s);
  ASSERT_TRUE(clock->await_alarm(8s));
  EXPECT_FALSE(rewritten());
}

TEST_F(BoardTick, ALandingRowIsRewrittenEachTickSoItsProgressShows) {
  auto stager = std::make_shared<Locked<Stager>>(1);
  board->add_landing("Work", 5, "movie.mov", 1000, stager);
  ASSERT_EQ(read_landings(path)->at(0)[3], "0");

  stager->lock()->staged_end = 300;
  tick_at(2s);
  ASSERT_TRUE(eventually([&] { return read_landings(path)->at(0)[3] == "300"; }));

  stager->lock()->commit_progress->raise(750);
  tick_at(4s);
  ASSERT_TRUE(eventually([&] { return read_landings(path)->at(0)[3] == "750"; }));

  // Its landing ends: the next tick finds the board empty and ends.
  board->drop_row("Work", 5);
  EXPECT_EQ(rows(), 0u);
  tick_at(6s);
  ASSERT_TRUE(eventually([&] { return clock->alarms().empty(); }));
  board->add_landing("Work", 6, "again.mov", 10, nullptr);
  EXPECT_TRUE(clock->await_alarm(8s)) << "a landing after the tick ended did not start it again";
}

TEST(BoardWithoutRuntime, RowsAreListedAndNothingTicks) {
  pelk::testing::TempDir dir{"board-still"};
  auto clock = smb::testing::ManualTimerClock::make();
  auto board = Board::make(dir.join("landings"), std::nullopt, clock);
  board->kept("Work", 1, "gone.txt", 1, dir.join("never-made.txt"), RowState::Kept);
  board->add_landing("Work", 2, "b", 1, nullptr);
  EXPECT_TRUE(clock->alarms().empty());
  EXPECT_EQ(read_landings(dir.join("landings"))->size(), 2u);
}

}  // namespace
}  // namespace pelk::smb::adapter
