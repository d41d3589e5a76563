// The detach channel of one connection: a frame task that starts committing sends its own task id
// here so the reader releases its lane. It has room for one id per running frame (256), so a send
// never waits; the reader is the only receiver.
//
// Thread-safety: any threads (asio's concurrent channel). The channel must go before the execution
// context of its executor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/experimental/concurrent_channel.hpp>

namespace pelk::smb {

inline constexpr size_t kDetachChannelCapacity = 256;

using DetachChannel = asio::experimental::concurrent_channel<void(std::error_code, uint64_t)>;

// The sending end the connection record keeps.
class DetachSender {
 public:
  explicit DetachSender(std::shared_ptr<DetachChannel> channel) : channel_(std::move(channel)) {}
  // Never waits; false when the channel is closed (the reader is gone) or, against its sizing,
  // full.
  bool send(uint64_t task_id) const { return channel_->try_send(std::error_code{}, task_id); }
  const std::shared_ptr<DetachChannel>& channel() const { return channel_; }

 private:
  std::shared_ptr<DetachChannel> channel_;
};

inline std::shared_ptr<DetachChannel> make_detach_channel(const asio::any_io_executor& executor) {
  return std::make_shared<DetachChannel>(executor, kDetachChannelCapacity);
}

}  // namespace pelk::smb
