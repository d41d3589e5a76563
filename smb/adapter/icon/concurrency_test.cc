// Many requests of one share ask for its icon while the application keeps replacing the file (and
// sometimes removes it): every answer is one whole version of the file or the built-in mark, and
// bytes already handed out never change under their holder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "smb/adapter/icon/icon_fixture.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_icon;

TEST_F(IconTest, ConcurrentCallsSeeWholeVersionsWhileTheFileIsReplaced) {
  const std::string path = drive_file("drive-busy");
  // Different lengths, so each replacement is seen even within one tick of the file system clock.
  const std::string versions[] = {std::string(3000, 'A'), std::string(5000, 'B'), std::string(7000, 'C')};
  put_file(path, versions[0]);
  pelk::testing::StderrCapture quiet;
  const VolumeIcon icon = load(std::string("drive-busy"));

  constexpr int kReaders = 6;
  constexpr int kRounds = 120;
  std::atomic<bool> done{false};
  std::atomic<uint64_t> served{0};
  std::atomic<int> torn{0};
  std::vector<std::vector<IconBytes>> kept(kReaders);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      IconBytes last;
      while (!done.load()) {
        IconBytes got = icon.current();
        const std::string text = text_of(got);
        const bool whole = got == built_in_mark() || text == versions[0] || text == versions[1] || text == versions[2];
        if (!whole) torn.fetch_add(1);
        if (got != last) kept[r].push_back(got);
        last = std::move(got);
        served.fetch_add(1);
      }
    });
  }

  const std::string temporary = drive_file("drive-busy.next");
  for (int round = 1; round <= kRounds; ++round) {
    if (round % 10 == 0) {
      ASSERT_EQ(::unlink(path.c_str()), 0);
    } else {
      put_file(temporary, versions[round % 3]);
      ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
    }
    // Let the readers meet this version before the next.
    const uint64_t before = served.load();
    while (served.load() < before + kReaders) std::this_thread::yield();
  }
  done = true;
  for (auto& t : readers) t.join();

  EXPECT_EQ(torn.load(), 0);
  // Everything handed out still holds the version it was.
  size_t versions_seen = 0;
  for (const auto& held : kept) {
    for (const IconBytes& bytes : held) {
      const std::string text = text_of(bytes);
      EXPECT_TRUE(bytes == built_in_mark() || text == versions[0] || text == versions[1] || text == versions[2]);
      ++versions_seen;
    }
  }
  EXPECT_GT(versions_seen, static_cast<size_t>(kReaders));
  // The last round removed the file; once it is back, its bytes are served.
  EXPECT_EQ(icon.current(), built_in_mark());
  put_file(path, versions[1]);
  EXPECT_EQ(text_of(icon.current()), versions[1]);
}

}  // namespace
}  // namespace pelk::smb::adapter
