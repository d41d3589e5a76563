// Removing evicted block files. A batched eviction first has the index mark its blocks not
// resident, then hands their hashes here as Unlinks; the files are removed under the drive's block
// folder lock, and only for blocks the index still calls not resident, so a block admitted again
// since its eviction keeps its file. An Unlinker removes them on a thread of its own
// ("pelkos-unlink", with its own index connection) beside the eviction, or on the caller's thread
// between chunks.
//
// A file that cannot be removed stays for the start-up scrub: the index has already forgotten it.
//
// Thread-safety: Unlinks is a plain value. An Unlinker is used by the one thread that made it;
// destroying it waits until every batch handed to it has been run. The progress counter may be read
// from any thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/stores/stores.h"

namespace pelk::index {
class Index;
}

namespace pelk::cache {

// Bytes of removed block files, added to atomically; shared with whoever reports progress.
using Progress = std::shared_ptr<std::atomic<uint64_t>>;

// How many block files are removed under one hold of the block folder's lock.
inline constexpr size_t kUnlinkRun = 64;

// Evicted blocks whose files are still to be removed: hashes with their sizes in a parallel list.
struct Unlinks {
  std::string root;
  stores::Stores stores;
  std::vector<std::array<uint8_t, 32>> hashes;
  std::vector<uint32_t> sizes;

  // In runs of kUnlinkRun, each under the block folder's lock taken exclusively through the
  // turnstile on a descriptor of its own: asks the index which of the run are resident again and
  // removes the files of the others. Answers the number of blocks whose files went, adding their
  // sizes to counter. A failure is logged with the count of blocks not yet handled and ends the
  // batch; what went before it stays gone.
  uint64_t run_counting(index::Index& index, std::atomic<uint64_t>* counter) const;
};

class Unlinker {
 public:
  // The form without a thread: every batch runs on the caller's thread.
  explicit Unlinker(Progress counter = nullptr);
  // With with_thread, opens a second connection to root's index and starts "pelkos-unlink"; when
  // either fails it says why and falls back to the form without a thread.
  Unlinker(const std::string& root, bool with_thread, Progress counter);
  ~Unlinker();
  Unlinker(const Unlinker&) = delete;
  Unlinker& operator=(const Unlinker&) = delete;

  // Sends the batch to the thread, or runs it here on index (the caller's connection) when there is
  // no thread or the thread is gone (then the thread form is given up for good).
  void hand(Unlinks unlinks, index::Index& index);

  bool threaded() const { return channel_ != nullptr; }
  const Progress& counter() const { return counter_; }

 private:
  struct Channel {
    std::mutex mu;
    std::condition_variable ready;
    std::deque<Unlinks> queue;
    bool closed = false;     // no more batches will be sent
    bool receiver_gone = false;
    bool failed = false;     // the thread ended by an uncaught failure
  };
  void close_and_join();

  Progress counter_;
  std::shared_ptr<Channel> channel_;
  std::thread thread_;
};

}  // namespace pelk::cache
