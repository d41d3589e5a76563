// Starts the programs that carry handed links, one after another in the order they were asked
// for: each waits until the one before it has exited (it delivered its link to the target's
// instance) or has run for `settle` (it became the target's instance itself and keeps running),
// so the target's instance hears the links in the order this copy handed them. A program that
// cannot be started writes "could not hand a pelkdrive:// link to %{public}s: %{public}s".
// Thread-safety: push from any thread; the starts run on the queue's own thread, which lives
// as long as the process (the shared queue) or the object.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelk::spine {

class HandOffQueue {
 public:
  explicit HandOffQueue(std::chrono::milliseconds settle = std::chrono::seconds(10));
  ~HandOffQueue();
  HandOffQueue(const HandOffQueue&) = delete;
  HandOffQueue& operator=(const HandOffQueue&) = delete;

  static HandOffQueue& shared();

  void push(const std::string& target, std::vector<std::string> argv);
  // Waits until every start asked for so far has been made and settled (tests, and quitting).
  void drain();

 private:
  struct Job {
    std::string target;
    std::vector<std::string> argv;
  };
  void run();
  void startOne(const Job& job);

  std::chrono::milliseconds settle_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pelk::spine
