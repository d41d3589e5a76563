#include "platform/heap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "testing/eventually.h"

namespace pelk::platform {
namespace {

// Calls that keep coming hold the giving back off; once they stop for the quiet period it
// happens once, and a later burst gives back once more.
TEST(GiveBackWhenQuiet, OnceABurstAndNeverInTheMiddleOfOne) {
  using namespace std::chrono_literals;
  // Three seconds of quiet against calls 50 ms apart: only a machine that stalls this thread for
  // most of three seconds between two calls could see a give-back inside the burst.
  constexpr int64_t kQuiet = 3'000'000'000;
  const uint64_t before = freed_memory_given_back();
  for (int i = 0; i < 10; ++i) {
    give_back_freed_memory_when_quiet(kQuiet);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(freed_memory_given_back(), before) << "half a second of calls 50 ms apart, each well inside the quiet period";
  ASSERT_TRUE(testing::eventually([&] { return freed_memory_given_back() == before + 1; }));
  // Nothing more comes without a call: waited out for half a quiet period more.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(freed_memory_given_back(), before + 1);
  give_back_freed_memory_when_quiet(kQuiet);
  give_back_freed_memory_when_quiet(kQuiet);
  ASSERT_TRUE(testing::eventually([&] { return freed_memory_given_back() == before + 2; }));
}

// The anonymous memory this process has resident, in KiB.
long resident_anon_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "RssAnon:" && status >> value) return value;
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

// Many threads allocating at once each get an arena, and an arena keeps some of what is freed
// in ways a trim does not all hand back: with one arena per thread, 64 threads that each freed 7 MiB
// still held 129 MiB after a trim. Only the allowed arenas may keep anything.
TEST(KeepFreedMemory, ABurstOnManyThreadsAtOnceLeavesOnlyTheAllowedArenasHoldingIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators stand in for glibc's";
#endif
  constexpr int kThreads = 64;
  constexpr size_t kPiece = 1 << 20;
  constexpr int kPieces = 7;  // 7 MiB a thread, under the 8 MiB an arena keeps
  give_back_freed_memory();
  const long before = resident_anon_kib();
  ASSERT_GT(before, 0);
  std::latch freed(kThreads);
  std::latch leave(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<void*> pieces;
      for (int i = 0; i < kPieces; ++i) {
        pieces.push_back(std::malloc(kPiece));
        std::memset(pieces.back(), 0x5A, kPiece);
      }
      for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) std::free(*it);
      freed.count_down();
      leave.wait();  // alive, so no other thread takes its arena over
    });
  }
  freed.wait();
  give_back_freed_memory();
  const long kept_kib = resident_anon_kib() - before;
  leave.count_down();
  for (auto& t : threads) t.join();
  // What stays is a few MiB an arena (about 2.5 with 7 MiB freed in each); 64 arenas kept 129 MiB.
  const long bound_kib = static_cast<long>(allocator_arenas() * 4 + 16) * 1024;
  EXPECT_LT(kept_kib, bound_kib) << allocator_arenas() << " arenas allowed";
}

}  // namespace
}  // namespace pelk::platform
