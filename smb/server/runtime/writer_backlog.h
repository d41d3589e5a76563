// WriterBacklog: a connection's messages that must reach its writer without their sender ever
// waiting (the completions of held CHANGE_NOTIFY requests, handed out by code serving every
// connection in turn). Each is offered to the writer channel; one that finds it full waits here,
// every later one waits behind it, and a drain task of this connection sends them in order. So a
// client that reads nothing delays only its own messages.
//
// Thread-safety: any threads. post() never waits; drain() waits for room in the writer channel.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "smb/server/runtime/async_mutex.h"
#include "smb/server/runtime/writer_channel.h"

namespace pelk::smb {

class WriterBacklog : public std::enable_shared_from_this<WriterBacklog> {
 public:
  enum class Posted { Sent, Queued, Closed };

  // Offers the message unless earlier ones still wait; queued, it is sent by a drain task started
  // on `executor` if none is on its way. Closed: the writer is gone and the message is dropped.
  Posted post(const WriterSender& sender, WireMessage message, const asio::any_io_executor& executor);
  // Sends what waits, in order, waiting for room; returns once everything posted before the call
  // is in the writer channel or has been dropped because the writer went. A caller that must
  // answer after its completions (LOGOFF) awaits this first.
  asio::awaitable<void> drain(WeakWriterSender writer);

  size_t waiting() const;

 private:
  mutable std::mutex mu_;
  std::deque<WireMessage> queue_;
  // A drain task has been started and has not yet found the queue empty. While it is set nothing
  // is offered directly, so no message overtakes one that waits.
  bool drain_pending_ = false;
  // One drain sends at a time, so two of them never reorder the queue between pop and send.
  AsyncMutex draining_;
};

}  // namespace pelk::smb
