// WorkQueue: the extension's one serial worker, which owns FinderSync's state: work runs one item
// at a time in the order it was posted. PollGate keeps at most one badge poll waiting in it: the
// 2-second tick posts a poll only when none waits, so a daemon that does not answer (30 s a
// request) cannot pile polls up that would then run back to back in front of badge requests.
//
// Thread-safety: post and the gate from any thread; the work runs on the worker's thread. The
// destructor finishes the item that runs, drops the rest and joins.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pelk::finder {

class WorkQueue {
 public:
  WorkQueue();
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void post(std::function<void()> work);
  // Items posted and not yet started.
  size_t waiting() const;
  // Blocks until every item posted before the call has run.
  void drain();

 private:
  void run();

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> items_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

class PollGate {
 public:
  // True when the caller should post a poll: none waits now, and one is now counted as waiting.
  bool claim() { return !waiting_.exchange(true); }
  // The waiting poll starts: the next tick may post another.
  void started() { waiting_.store(false); }

 private:
  std::atomic<bool> waiting_{false};
};

}  // namespace pelk::finder
