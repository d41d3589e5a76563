/*
 * Runs a child process and waits for it no longer than a given time. A detached reaper thread
 * collects the child's result while the caller waits on a shared Wait; if the limit passes first,
 * the caller leaves and the reaper hands the result to the late callback. A key stays in a
 * process-wide set until its child has ended, which keeps a second run with the same key from
 * starting meanwhile.
 */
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

// One lock guards both the key set and every Wait, so a run's end and the release of its key are
// seen together.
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
  // Set by a waiter that leaves at the limit; it tells the reaper that nobody will read outcome.
  bool gaveUp = false;
  Collected outcome;
  std::condition_variable ended;
};

// The one bounded run behind both entries.
std::optional<Collected> runBounded(const std::string& path, const std::vector<std::string>& arguments,
                                    const std::string& key, LateEnding late, double seconds, bool read_output) {
  const bool keyed = !key.empty();
  if (keyed) {
    std::lock_guard<std::mutex> g(boundedLock());
    // The key's earlier child has not been collected yet, so nothing is started. The answer is the
    // same as for a run that passed its limit.
    if (!boundedKeys().insert(key).second) return std::nullopt;
  }
  auto forget = [&] {
    if (!keyed) return;
    std::lock_guard<std::mutex> g(boundedLock());
    boundedKeys().erase(key);
  };
  std::string failure;
  auto started = process_detail::start(path, arguments, std::string("/"), failure, read_output);
  if (!started) {
    forget();
    // A child that could not start gives a result with status -1 and the reason, not an empty
    // optional, which is kept for runs still going on.
    return Collected{-1, {}, failure};
  }
  // Shared ownership, because after a timeout the reaper still uses it when this call has
  // returned.
  auto wait = std::make_shared<Wait>();
  auto reaper = [wait, key, keyed, late = std::move(late), child = *started] {
    // Lasts as long as the child does, so it runs before the lock is taken.
    Collected outcome = process_detail::finishReadingBoth(child);
    bool gave_up = false;
    {
      // Within this one section either the reaper sees gaveUp or the waiter will see finished, so
      // the outcome goes to exactly one of them.
      std::lock_guard<std::mutex> g(boundedLock());
      if (keyed) boundedKeys().erase(key);
      wait->finished = true;
      wait->outcome = outcome;
      gave_up = wait->gaveUp;
    }
    // Called without the lock, so the callback may itself use run or isRunning; the key is already
    // free by then.
    if (gave_up && late) late(outcome.status, outcome.err);
    wait->ended.notify_all();
  };
  auto thread = platform::start_thread(std::move(reaper));
  if (!thread) {
    // Without a reaper nobody would wait for the child; do it here, past the limit if need be.
    Collected outcome = process_detail::finishReadingBoth(*started);
    forget();
    return outcome;
  }
  thread->detach();

  // A steady clock keeps the limit unmoved when the system time is set. Fractions count: 0.5 gives
  // half a second.
  auto limit = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  std::unique_lock<std::mutex> g(boundedLock());
  // The predicate covers a child that ended before the wait began, as well as spurious wake-ups.
  if (!wait->ended.wait_until(g, limit, [&] { return wait->finished; })) {
    wait->gaveUp = true;
    return std::nullopt;
  }
  return wait->outcome;
}

}  // namespace

std::optional<ProcessOutcome> run(const std::string& path, const std::vector<std::string>& arguments,
                                  const std::string& key, LateEnding late, double seconds) {
  auto ran = runBounded(path, arguments, key, std::move(late), seconds, false);
  if (!ran) return std::nullopt;
  return ProcessOutcome{ran->status, ran->err};
}

std::optional<Collected> runCollecting(const std::string& path, const std::vector<std::string>& arguments,
                                       const std::string& key, LateEnding late, double seconds) {
  return runBounded(path, arguments, key, std::move(late), seconds, true);
}

// Stays true after a timeout until the child has been collected. An empty key is never stored, so
// it answers false.
bool isRunning(const std::string& key) {
  std::lock_guard<std::mutex> g(boundedLock());
  return boundedKeys().count(key) != 0;
}

}  // namespace pelk::desktop::Bounded
