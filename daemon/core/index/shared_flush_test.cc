#include "daemon/core/index/shared_flush.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pelk::index {
namespace {

// A flush the test scripts: each call takes the next answer, and a call marked held waits until
// the test lets it go.
class ScriptedFlush {
 public:
  struct Step {
    bool held = false;
    std::optional<std::string> fails;  // the error's text, or a good flush
  };
  explicit ScriptedFlush(std::deque<Step> steps) : steps_(std::move(steps)) {}

  sql::SqlResult<void> operator()() {
    std::unique_lock hold(mu_);
    Step step = steps_.empty() ? Step{} : steps_.front();
    if (!steps_.empty()) steps_.pop_front();
    ++running_;
    changed_.notify_all();
    if (step.held) changed_.wait(hold, [&] { return let_go_; });
    if (step.fails) return Err(sql::SqlError{10, *step.fails});
    return {};
  }
  void wait_running(int n) {
    std::unique_lock hold(mu_);
    changed_.wait(hold, [&] { return running_ >= n; });
  }
  void let_go() {
    std::lock_guard hold(mu_);
    let_go_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<Step> steps_;
  int running_ = 0;
  bool let_go_ = false;
};

void wait_asked(const SharedFlush& shared, uint64_t n) {
  while (shared.asked() < n) std::this_thread::yield();
}

// Askers that come while a flush runs are not covered by it (what they wrote may have come after
// it began), and all of them share the one flush after it.
TEST(SharedFlush, AskersThatComeDuringAFlushShareTheNextOne) {
  SharedFlush shared;
  ScriptedFlush script({{true, std::nullopt}, {false, std::nullopt}});
  auto flush = [&] { return script(); };
  std::atomic<int> good{0};
  std::thread first([&] { good += shared.run(flush).ok() ? 1 : 0; });
  script.wait_running(1);
  std::vector<std::thread> later;
  for (int i = 0; i < 7; ++i) later.emplace_back([&] { good += shared.run(flush).ok() ? 1 : 0; });
  wait_asked(shared, 8);
  EXPECT_EQ(shared.flushes(), 0u) << "the first flush is still held";
  script.let_go();
  first.join();
  for (std::thread& t : later) t.join();
  EXPECT_EQ(good.load(), 8);
  EXPECT_EQ(shared.flushes(), 2u);
  // An asker alone flushes for itself.
  EXPECT_TRUE(shared.run(flush).ok());
  EXPECT_EQ(shared.flushes(), 3u);
}

// A flush that fails is the answer of every ticket it covered, the one of the asker that ran it
// and the ones that waited for it; an asker after it flushes again and may succeed.
TEST(SharedFlush, AFailedFlushIsTheAnswerOfEveryTicketItCovered) {
  SharedFlush shared;
  ScriptedFlush script({{true, std::nullopt}, {false, std::string("disk I/O error")}, {false, std::nullopt}});
  auto flush = [&] { return script(); };
  std::thread first([&] { EXPECT_TRUE(shared.run(flush).ok()); });
  script.wait_running(1);
  std::mutex mu;
  std::vector<std::string> answers;
  std::vector<std::thread> covered;
  for (int i = 0; i < 3; ++i) {
    covered.emplace_back([&] {
      auto r = shared.run(flush);
      std::lock_guard hold(mu);
      answers.push_back(r.ok() ? "good" : r.error().message);
    });
  }
  wait_asked(shared, 4);
  script.let_go();
  first.join();
  for (std::thread& t : covered) t.join();
  EXPECT_EQ(answers, std::vector<std::string>(3, "disk I/O error"));
  EXPECT_TRUE(shared.run(flush).ok());
  EXPECT_EQ(shared.flushes(), 3u);
}

}  // namespace
}  // namespace pelk::index
