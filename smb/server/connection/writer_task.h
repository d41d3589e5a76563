// writer_task: the one task that writes a connection's socket. It takes encoded SMB2 messages
// from the writer channel in order and writes each as one Direct-TCP frame. A write that makes no
// progress for the stall limit ends the task (a peer that stops reading must not hold every sender
// of the connection forever), and so does a message too large to frame. When the task ends its
// receiver goes, which tells every sender the channel is closed.
// Thread-safety: runs on the connection's strand, as the socket's only writer.
#pragma once

#include <chrono>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "platform/clock.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/runtime/writer_channel.h"

namespace pelk::smb {

struct WriterConfig {
  // Read to judge progress; tests move it by hand.
  platform::NanosClock clock = platform::monotonic_nanos;
  std::chrono::nanoseconds stall_limit = std::chrono::seconds(60);
  // How often a write in progress is looked at.
  std::chrono::nanoseconds check_every = std::chrono::seconds(1);
};

// How the writer ended.
enum class WriterEnd {
  ChannelClosed,  // every sender gone: the socket's sending side was shut down
  WriteFailed,
  Stalled,
  Oversized,
};

asio::awaitable<WriterEnd> writer_task(asio::ip::tcp::socket& socket, WriterReceiver receiver, LogContext log,
                                       WriterConfig config);

}  // namespace pelk::smb
