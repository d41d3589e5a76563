#include "platform/desktop/bounded.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/threads.h"

namespace pelk::desktop::Bounded {

namespace {

std::mutex& boundedLock() {
  static std::mutex m;
  return m;
}
std::set<std::string>& boundedKeys() {
  static std::set<std::string> keys;
  return keys;
}

// One run, shared by the waiter and the reaper; every field under boundedLock.
struct Wait {
  bool finished = false;
  bool gaveUp = false;
  ProcessOutcome outcome;
  std::condition_variable ended;
};

}  // namespace

std::optional<ProcessOutcome> run(const std::string& path, const std::vector<std::string>& arguments,
                                  const std::string& key, LateEnding late, double seconds) {
  {
    std::lock_guard<std::mutex> g(boundedLock());
    if (!boundedKeys().insert(key).second) return std::nullopt;
  }
  std::string failure;
  auto started = process_detail::start(path, arguments, std::string("/"), failure);
  if (!started) {
    std::lock_guard<std::mutex> g(boundedLock());
    boundedKeys().erase(key);
    return ProcessOutcome{-1, failure};
  }
  auto wait = std::make_shared<Wait>();
  auto reaper = [wait, key, late = std::move(late), child = *started] {
    ProcessOutcome outcome = process_detail::finish(child);
    bool gave_up = false;
    {
      std::lock_guard<std::mutex> g(boundedLock());
      boundedKeys().erase(key);
      wait->finished = true;
      wait->outcome = outcome;
      gave_up = wait->gaveUp;
    }
    if (gave_up && late) late(outcome.status, outcome.text);
    wait->ended.notify_all();
  };
  auto thread = platform::start_thread(std::move(reaper));
  if (!thread) {
    // Without a reaper nobody would wait for the child; do it here, past the limit if need be.
    ProcessOutcome outcome = process_detail::finish(*started);
    std::lock_guard<std::mutex> g(boundedLock());
    boundedKeys().erase(key);
    return outcome;
  }
  thread->detach();

  auto limit = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  std::unique_lock<std::mutex> g(boundedLock());
  if (!wait->ended.wait_until(g, limit, [&] { return wait->finished; })) {
    wait->gaveUp = true;
    return std::nullopt;
  }
  return wait->outcome;
}

bool isRunning(const std::string& key) {
  std::lock_guard<std::mutex> g(boundedLock());
  return boundedKeys().count(key) != 0;
}

}  // namespace pelk::desktop::Bounded
