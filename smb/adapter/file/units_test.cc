// The handle's small parts on their own: content times between FILETIME and milliseconds (the
// three values that name no time, times before 1970), listing patterns, the reservations a writer
// holds, and the blocking pool that file work runs on.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include <atomic>
#include <future>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "smb/adapter/file/blocking_pool.h"
#include "smb/adapter/file/content_time.h"
#include "smb/adapter/file/name_pattern.h"
#include "smb/adapter/file/reservations.h"

namespace pelk::smb::adapter {
namespace {

constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();

TEST(ContentTime, FiletimesBecomeMillisecondsAndTheValuesThatNameNoTimeAreNone) {
  struct Case {
    const char* what;
    uint64_t filetime;
    std::optional<uint64_t> millis;
  };
  const Case cases[] = {
      {"0: leave the time alone", 0, std::nullopt},
      {"all ones: stop updating", kAllOnes, std::nullopt},
      {"all ones less one: resume updating", kAllOnes - 1, std::nullopt},
      {"1970 itself", kUnixEpochAsFiletime, 0},
      {"a moment after 1970, below a millisecond", kUnixEpochAsFiletime + 9'999, 0},
      {"2023-11-14 22:13:20.123", kUnixEpochAsFiletime + 1'700'000'000'123ull * 10'000, 1'700'000'000'123ull},
      {"1969-07-20 20:17:40, before 1970", kUnixEpochAsFiletime - 14'182'940ull * 10'000'000, 0},
      {"1601 and one tick", 1, 0},
      {"all ones less two, far ahead", kAllOnes - 2, (kAllOnes - 2 - kUnixEpochAsFiletime) / 10'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(names_a_time(c.filetime), c.millis.has_value());
    EXPECT_EQ(millis_of_filetime(c.filetime), c.millis);
  }
}

TEST(ContentTime, MillisecondsBecomeFiletimesSaturatingAtAllOnes) {
  EXPECT_EQ(filetime_of_millis(0), kUnixEpochAsFiletime);
  EXPECT_EQ(filetime_of_millis(1'700'000'000'123ull), kUnixEpochAsFiletime + 1'700'000'000'123ull * 10'000);
  // Too far ahead for the multiplication, then for the addition.
  EXPECT_EQ(filetime_of_millis(kAllOnes / 10'000 + 1), kAllOnes);
  EXPECT_EQ(filetime_of_millis((kAllOnes - kUnixEpochAsFiletime) / 10'000 + 1), kAllOnes);
  EXPECT_EQ(millis_of_filetime(filetime_of_millis(1'234'567)), 1'234'567u);
}

TEST(NamePattern, WildcardsAndCaseAsClientsMeanThem) {
  struct Case {
    const char* name;
    std::optional<std::string_view> pattern;
    bool matches;
  };
  const Case cases[] = {
      {"a.txt", std::nullopt, true},
      {"a.txt", "*.TXT", true},
      {"A.TXT", "*.txt", true},
      {"a.txt.bak", "*.TXT", false},
      {"a", "?", true},
      {"é", "?", true},  // one character, two bytes
      {"ab", "?", false},
      {"", "?", false},
      {"", "*", true},
      {"", "", true},
      {"abc", "", false},
      {"report-final.doc", "*final*", true},
      {"report-final.doc", "r*t-*.d?c", true},
      {"mississippi", "*sip*", true},
      {"mississippi", "m*s*s*i", true},
      {"mississippi", "m*x*", false},
      {"abcb", "*cb", true},  // the first "c" is not the one that fits
      {"Straße", "STRASSE", false},  // lower-case forms compare character for character
      {"ÉCOLE.md", "école.MD", true},
      {"abc", "abc**", true},
      {"abc", "abc?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " against " + std::string(c.pattern.value_or("none")));
    EXPECT_EQ(name_matches(c.name, c.pattern), c.matches);
  }
  EXPECT_TRUE(is_exact_name("a.txt"));
  EXPECT_FALSE(is_exact_name("a*.txt"));
  EXPECT_FALSE(is_exact_name("a?txt"));
}

TEST(Reservations, EachIsLetGoOnceInTheOrderTakenAndAMoveCarriesThem) {
  std::vector<int> released;
  {
    Reservations held;
    held.add([&] { released.push_back(1); });
    held.add([&] { released.push_back(2); });
    Reservations moved = std::move(held);
    EXPECT_TRUE(held.empty());
    EXPECT_FALSE(moved.empty());
    moved.release();
    EXPECT_EQ(released, (std::vector<int>{1, 2}));
    moved.release();
    EXPECT_EQ(released.size(), 2u);
    moved.add([&] { released.push_back(3); });
  }
  EXPECT_EQ(released, (std::vector<int>{1, 2, 3}));
}

// Coroutines on a runtime of two threads hand jobs over at once; each resumes on its runtime's
// executor with its own job's answer, and the jobs ran on the pool's threads, never the runtime's.
TEST(BlockingPool, JobsRunOnThePoolAndEachCallerResumesOnItsRuntimeWithItsAnswer) {
  // The runtime outlives the pool: a pool thread may still be handing an answer back to it.
  asio::thread_pool runtime(2);
  BlockingPool pool(3);
  constexpr int kCallers = 64;
  std::atomic<int> right{0};
  std::atomic<int> on_runtime_thread{0};
  std::promise<void> all_done;
  std::atomic<int> left{kCallers};
  const auto on_runtime = runtime.get_executor();
  for (int i = 0; i < kCallers; ++i) {
    asio::co_spawn(
        runtime,
        [&, i]() -> asio::awaitable<void> {
          auto answer = co_await pool.run([i, &on_runtime] {
            return std::make_pair(i * 2, on_runtime.running_in_this_thread());
          });
          if (answer && answer->first == i * 2) right.fetch_add(1);
          if (answer && answer->second) on_runtime_thread.fetch_add(1);
          if (!on_runtime.running_in_this_thread()) right.fetch_sub(1000);
          if (left.fetch_sub(1) == 1) all_done.set_value();
        },
        asio::detached);
  }
  all_done.get_future().wait();
  EXPECT_EQ(right.load(), kCallers);
  EXPECT_EQ(on_runtime_thread.load(), 0);
  // Nothing hands the pool a job while it goes: the runtime's threads end first.
  runtime.join();
}

TEST(BlockingPool, AJobThatThrowsAnswersNoneAndWithoutAPoolTheJobRunsInPlace) {
  asio::io_context io;
  BlockingPool pool(1);
  std::optional<std::optional<int>> thrown, in_place;
  std::thread::id ran_on;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        thrown = co_await run_blocking(&pool, []() -> int { throw std::runtime_error("no"); });
        in_place = co_await run_blocking(nullptr, [&] {
          ran_on = std::this_thread::get_id();
          return 7;
        });
      },
      asio::detached);
  io.run();
  ASSERT_TRUE(thrown.has_value());
  EXPECT_FALSE(thrown->has_value());
  ASSERT_TRUE(in_place.has_value());
  EXPECT_EQ(*in_place, std::optional<int>(7));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(BlockingPool, JobsQueuedWhenThePoolGoesStillRun) {
  std::atomic<int> ran{0};
  {
    BlockingPool pool(1);
    for (int i = 0; i < 20; ++i) pool.post([&] { ran.fetch_add(1); });
    pool.post([] { throw std::runtime_error("a job that throws ends there"); });
  }
  EXPECT_EQ(ran.load(), 20);
}

// A save still running while its owner shuts down may hand the pool one more job after finish():
// the pool is still there, and the job runs where it is handed over, posted or awaited, so its
// caller neither waits on threads that ended nor touches a freed pool.
TEST(BlockingPool, AfterFinishAJobRunsWhereItIsHandedOver) {
  asio::io_context io;
  BlockingPool pool(2);
  std::atomic<int> queued{0};
  for (int i = 0; i < 10; ++i) pool.post([&] { queued.fetch_add(1); });
  pool.finish();
  EXPECT_EQ(queued.load(), 10);
  const std::thread::id here = std::this_thread::get_id();
  std::thread::id posted_on, awaited_on;
  std::optional<std::optional<int>> answer;
  pool.post([&] { posted_on = std::this_thread::get_id(); });
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        answer = co_await pool.run([&] {
          awaited_on = std::this_thread::get_id();
          return 5;
        });
      },
      asio::detached);
  io.run();
  EXPECT_EQ(posted_on, here);
  EXPECT_EQ(awaited_on, here);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, std::optional<int>(5));
}

}  // namespace
}  // namespace pelk::smb::adapter
