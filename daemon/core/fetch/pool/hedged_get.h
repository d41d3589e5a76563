// Hedged GETs: each object-store read of a run goes on a detached thread of its own, so that a
// second, identical read can overtake a slow first one. Answers come back through a channel that
// the serving thread waits on; an answer nobody waits for any more is dropped.
//
// Thread-safety: the channel may be sent to from any thread and received from one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "daemon/core/fetch/pool/backend.h"

namespace pelk::pool {

struct GetAnswer {
  bool is_hedge = false;
  TimedGet got;
};

class GetChannel {
 public:
  void send(GetAnswer answer);
  // A sender will never send (its thread ended without an answer).
  void sender_gone();
  void add_sender();
  // The next answer within `timeout`; none on timeout. `closed` is set when no sender is left and
  // nothing is queued.
  std::optional<GetAnswer> receive_for(std::chrono::nanoseconds timeout, bool& closed);
  std::optional<GetAnswer> receive(bool& closed);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<GetAnswer> answers_;
  int senders_ = 0;
};

// Starts one GET thread ("pelkos-get", or "pelkos-hedge" for the hedge). False when the thread
// could not be started.
bool hedged_get(std::shared_ptr<Backend> backend, std::shared_ptr<GetChannel> channel, const std::string& key,
                uint64_t offset, uint32_t len, bool is_hedge);

}  // namespace pelk::pool
