// OperationScript: what a test makes the directory backend's operations do before they run: wait
// a while (on a timer of the runtime, never holding one of its threads), wait at a hold until the
// test releases it, or fail with a given error. Thread-safe: a test scripts while the server runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>

#include "smb/protocol/smb_error.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::testing {

enum class BackendOp {
  Open, Unlink, Rename, UnlinkId, CanUnlinkId, RenameId, FreeSpace,
  Read, Write, Flush, Stat, SetTimes, Truncate, ListDir, ListStreams, CopyFrom, Close,
};

// A gate: operations that reach it wait until release; once released it lets everything through.
class Hold {
 public:
  void release();
  // How many operations are waiting now.
  size_t waiting() const;
  // Waits until at least n operations wait at the gate, or the bound passes; says whether they do.
  bool await_waiting(size_t n, std::chrono::milliseconds bound) const;
  asio::awaitable<void> pass();

 private:
  using Gate = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;  // never sent: closed to open
  mutable std::mutex mu_;
  mutable std::condition_variable arrived_;
  bool released_ = false;
  size_t waiting_ = 0;
  std::vector<std::weak_ptr<Gate>> gates_;
};

class OperationScript {
 public:
  // The clock delays are waited out on (the steady clock unless a test gives its own).
  void use_clock(std::shared_ptr<TimerClock> timers);
  void delay(BackendOp op, std::chrono::milliseconds d);
  void fail(BackendOp op, SmbError error);
  // Every later call of `op` waits at the returned hold (replacing an earlier hold of `op`).
  std::shared_ptr<Hold> hold(BackendOp op);
  // Takes back the delay, fault and hold of `op`.
  void clear(BackendOp op);

  // Awaited as each operation begins: its delay, then its hold, then its fault (as the answer).
  asio::awaitable<SmbResult<void>> enter(BackendOp op);

 private:
  struct Plan {
    std::optional<std::chrono::milliseconds> delay;
    std::optional<SmbError> fault;
    std::shared_ptr<Hold> hold;
  };
  std::mutex mu_;
  std::map<BackendOp, Plan> plans_;
  std::shared_ptr<TimerClock> timers_ = steady_timer_clock();
};

}  // namespace pelk::smb::testing
