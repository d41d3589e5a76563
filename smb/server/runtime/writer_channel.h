// The writer channel of one connection: a bounded queue of encoded SMB2 messages (WireMessage,
// without the 4-byte Direct-TCP header) from every task that answers on the connection to the one writer task
// that writes the socket.
//
// - WriterSender (owning, copyable): while any copy lives the channel stays open. When the last one
//   goes, the receiver is given the messages already queued and then sees the end.
// - WeakWriterSender (non-owning, what the connection record keeps): upgrades to an owning sender
//   while one still exists, so code outside the frame tasks can answer on a live connection
//   without keeping a finished one open.
// - WriterReceiver (the writer task's end): when it goes, every sender, waiting or not, is told the
//   channel is closed.
//
// Messages leave in the order they were accepted; a sender waiting for room keeps its place ahead
// of later sends and offers. A waiting send honours its coroutine's cancellation slot (its message
// is then dropped and the co_await throws operation_aborted).
//
// Thread-safety: every end may be used from any thread; one receiver, any number of senders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "smb/server/runtime/wire_message.h"

namespace pelk::smb {

inline constexpr size_t kWriterChannelCapacity = 64;

namespace detail {
class WriterChannelCore;
struct WriterSenderToken;
}  // namespace detail

class WeakWriterSender;

// What offer() did; on Full and Closed the message is handed back untouched.
struct OfferOutcome {
  enum class Status { Sent, Full, Closed };
  Status status = Status::Sent;
  WireMessage returned;
};

class WriterSender {
 public:
  // Waits for room; true when the message was queued, false when the receiver is gone.
  asio::awaitable<bool> send(WireMessage message) const;
  // Queues the message only if that needs no wait.
  OfferOutcome offer(WireMessage message) const;
  // False once the receiver is gone.
  bool is_open() const;
  WeakWriterSender downgrade() const;

 private:
  friend class WeakWriterSender;
  friend struct WriterChannel;
  explicit WriterSender(std::shared_ptr<detail::WriterSenderToken> token) : token_(std::move(token)) {}
  std::shared_ptr<detail::WriterSenderToken> token_;
};

class WeakWriterSender {
 public:
  WeakWriterSender() = default;
  // An owning sender while any exists; none once the last one is gone.
  std::optional<WriterSender> upgrade() const;

 private:
  friend class WriterSender;
  explicit WeakWriterSender(std::weak_ptr<detail::WriterSenderToken> token) : token_(std::move(token)) {}
  std::weak_ptr<detail::WriterSenderToken> token_;
};

class WriterReceiver {
 public:
  WriterReceiver(WriterReceiver&&) noexcept = default;
  WriterReceiver& operator=(WriterReceiver&&) noexcept;
  ~WriterReceiver();

  // The next message; none once every sender is gone and the queue is empty.
  asio::awaitable<std::optional<WireMessage>> receive();
  // Messages queued now (for tests and logs).
  size_t queued() const;

 private:
  friend struct WriterChannel;
  explicit WriterReceiver(std::shared_ptr<detail::WriterChannelCore> core) : core_(std::move(core)) {}
  void close();
  std::shared_ptr<detail::WriterChannelCore> core_;
};

struct WriterChannel {
  static std::pair<WriterSender, WriterReceiver> make(size_t capacity = kWriterChannelCapacity);
};

}  // namespace pelk::smb
