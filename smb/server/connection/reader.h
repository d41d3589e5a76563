// The reader of one connection: it cuts frames from the socket, admits them into lanes (Inflight)
// and starts each admitted frame as a task of its own on the server's pool, with a cancellation
// slot as its abort handle. It stops reading at the peer's close, a read error, a frame over the
// size limit, a frame that ends the connection, a shutdown or the writer's end; running frames
// always finish before it returns.
// Thread-safety: runs on the connection's strand; Inflight never leaves it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "platform/io_error.h"
#include "smb/protocol/header.h"
#include "smb/server/connection/frame_job.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/runtime/timer_clock.h"
#include "smb/server/runtime/writer_channel.h"

namespace pelk::smb {

// Reading pauses while this much waits in the queue (a peer without a session gets less).
inline constexpr size_t kMaxQueuedBytes = size_t(1) << 26;
inline constexpr size_t kMaxQueuedBytesBeforeSession = size_t(1) << 20;

struct ReaderConfig {
  FrameRunner runner;
  // The interim STATUS_PENDING for a request header under an AsyncId (signed as the request's
  // session signs, so it may wait for the session).
  std::function<asio::awaitable<Bytes>(Connection&, const Smb2Header&, uint64_t async_id)> interim_bytes;
  // The clock of the reader's waits, handed on to the frame tasks for theirs.
  std::shared_ptr<TimerClock> timers = steady_timer_clock();
  SlowFrameReport slow_frame;
};

// What the reader shares with the connection's other tasks: the socket (read here, written by the
// writer task) and a way to tell the reader that the writer has ended.
struct ConnectionIo {
  explicit ConnectionIo(asio::ip::tcp::socket s);
  asio::ip::tcp::socket socket;
  // Called (on any thread) when the writer task ends.
  void writer_ended();
  struct Events;
  std::shared_ptr<Events> events;
};

// Reads until reading stops and the queue is empty; gives the read error that ended it, if any.
// Frame tasks run on `pool`; the caller runs this on the connection's strand, where the socket's
// other users run too.
asio::awaitable<std::optional<IoError>> reader_task(std::shared_ptr<ServerState> state, std::shared_ptr<Connection> conn,
                                                    std::shared_ptr<ConnectionIo> io, WriterSender writer,
                                                    asio::any_io_executor pool, LogContext log, ReaderConfig config);

// The busy guard of a frame on a tree of this connection, when its first header names one.
std::optional<Busy> busy_for(const Connection& conn, std::span<const uint8_t> frame);

}  // namespace pelk::smb
