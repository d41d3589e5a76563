// Eight threads change and write the board while a reader polls the file as the application does:
// the reader must only ever find a whole file, and once the writers stop, the file must hold every
// change they made, with no write after them.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/board/landings_reading.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

constexpr int kWriters = 8;
constexpr int kReads = 1000;
constexpr uint64_t kRowsEach = 20;
// Long names make each file a few tens of kilobytes, so interleaved writes would show.
const std::string kLongName(120, 'n');

TEST(BoardWriters, AReaderNeverSeesATornOrMissingFileAndTheLastWriteHasEveryChange) {
  pelk::testing::TempDir dir{"board-writers"};
  const std::string path = dir.join("landings");
  auto board = Board::make(path, std::nullopt);

  std::atomic<bool> reading{true};
  std::vector<uint64_t> last(kWriters, 0);
  std::vector<std::thread> writers;
  for (int t = 0; t < kWriters; ++t) {
    writers.emplace_back([&, t] {
      const std::string share = "share " + std::to_string(t);
      uint64_t n = 0;
      // Each keeps its last kRowsEach landings listed, every third one full; the last two threads
      // also write the board out as the link does on a progress phase change.
      for (; reading.load() || n < 3 * kRowsEach; ++n) {
        auto stager = std::make_shared<Locked<Stager>>(n);
        stager->lock()->staged_end = n;
        board->add_landing(share, n, kLongName + std::to_string(n), n + 1, stager);
        if (n % 3 == 0) board->waits(share, n, SmbError::DiskFull);
        if (n >= kRowsEach) board->drop_row(share, n - kRowsEach);
        if (t >= kWriters - 2) board->write_out();
      }
      last[t] = n - 1;
    });
  }

  int torn = 0, missing = 0;
  for (int i = 0; i < kReads; ++i) {
    auto text = platform::read_file(path);
    if (!text.ok()) {
      ++missing;
    } else if (!testing::landings_lines(*text)) {
      ++torn;
    }
  }
  reading.store(false);
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(torn, 0);

  std::string expected;
  for (int t = 0; t < kWriters; ++t) {
    for (uint64_t n = last[t] + 1 - kRowsEach; n <= last[t]; ++n) {
      const bool full = n % 3 == 0;
      expected += "share " + std::to_string(t) + "\t" + std::to_string(n) + "\t" + std::to_string(n + 1) + "\t" +
                  std::to_string(n) + "\t" + (full ? "full" : "finishing") + "\t" + kLongName + std::to_string(n) +
                  "\t" + (full ? "this Mac's disk is full" : "") + "\n";
    }
  }
  EXPECT_EQ(platform::read_file(path).value_or("<missing>"), expected);
}

// Rounds of eight changes made at the same moment, each followed by its own write: once they are
// all done, the file holds every one of them, whichever write came last.
TEST(BoardWriters, AfterChangesAtTheSameMomentTheFileHoldsThemAll) {
  pelk::testing::TempDir dir{"board-rounds"};
  const std::string path = dir.join("landings");
  auto board = Board::make(path, std::nullopt);
  constexpr int kRounds = 300;
  std::barrier start(kWriters + 1), done(kWriters + 1);
  std::vector<std::thread> writers;
  for (int t = 0; t < kWriters; ++t) {
    writers.emplace_back([&, t] {
      const std::string share = "share " + std::to_string(t);
      for (int round = 0; round < kRounds; ++round) {
        start.arrive_and_wait();
        if (round % 2 == 0) {
          board->add_landing(share, 1, "a", static_cast<uint64_t>(round), nullptr);
        } else {
          board->waits(share, 1, SmbError::DiskFull);
        }
        done.arrive_and_wait();
      }
    });
  }
  int stale = 0;
  for (int round = 0; round < kRounds; ++round) {
    start.arrive_and_wait();
    done.arrive_and_wait();
    const uint64_t total = static_cast<uint64_t>(round - round % 2);
    std::string expected;
    for (int t = 0; t < kWriters; ++t) {
      expected += "share " + std::to_string(t) + "\t1\t" + std::to_string(total) + "\t" + std::to_string(total) +
                  (round % 2 ? "\tfull\ta\tthis Mac's disk is full\n" : "\tfinishing\ta\t\n");
    }
    if (platform::read_file(path).value_or("<missing>") != expected) ++stale;
  }
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(stale, 0) << "rounds whose last write missed a change made before it";
}

}  // namespace
}  // namespace pelk::smb::adapter
