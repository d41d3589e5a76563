/*
 * Takes messages from the channel one at a time and writes each behind its four-byte frame header,
 * going on after partial writes until the whole frame is out. A second coroutine on the same
 * strand, watch_stalls, checks at intervals whether the write still moves and cancels the socket
 * if not; both share a WriteWatch. The writer ends when the channel closes, a message is too long
 * to frame, a write fails or a write stalls.
 */
#include "smb/server/connection/writer_task.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/protocol/framing.h"

namespace pelk::smb {
namespace {

// Drops `n` written bytes from the front of `buffers[next...]`; the index of the first buffer with
// bytes left.
size_t consume(std::vector<asio::const_buffer>& buffers, size_t next, size_t n) {
  // With buffers of 4, 100 and 50 bytes and n = 110, the first two are used up, the third loses 6
  // bytes and keeps 44, and the result is 2. Empty buffers that follow are skipped, so a write
  // does not start on one.
  while (n > 0 && next < buffers.size()) {
    const size_t here = std::min(n, buffers[next].size());
    buffers[next] += here;
    n -= here;
    if (buffers[next].size() == 0) ++next;
  }
  while (next < buffers.size() && buffers[next].size() == 0) ++next;
  return next;
}

// What the write and its watch share; both run on the writer's strand.
struct WriteWatch {
  bool writing = false;
  bool done = false;
  bool stalled = false;
  // On the scale of config.clock(), which has to be that of stall_limit's count.
  int64_t last_progress = 0;
};

asio::awaitable<void> watch_stalls(asio::ip::tcp::socket& socket, std::shared_ptr<WriteWatch> w,
                                   std::shared_ptr<asio::steady_timer> timer, WriterConfig config) {
  while (!w->done) {
    timer->expires_after(config.check_every);
    asio::error_code ec;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    // Comes before any use of the socket: once the writer has ended, the reference may no longer
    // be good.
    if (w->done) break;
    // An idle writer does not count as stalled. A stall is seen at the first check past the limit,
    // so up to about one check_every late.
    if (w->writing && config.clock() - w->last_progress >= config.stall_limit.count()) {
      w->stalled = true;
      asio::error_code ignored;
      // Ends every pending operation on the socket, a read by the connection's reader included.
      socket.cancel(ignored);
      break;
    }
  }
}

}  // namespace

asio::awaitable<WriterEnd> writer_task(asio::ip::tcp::socket& socket, WriterReceiver receiver, LogContext log,
                                       WriterConfig config) {
  auto watch = std::make_shared<WriteWatch>();
  auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor);
  asio::co_spawn(co_await asio::this_coro::executor, watch_stalls(socket, watch, timer, config), asio::detached);
  // Stops the watch on every way out, exceptions too. The cancel wakes it at once, and `done`
  // tells it to leave.
  struct StopWatch {
    std::shared_ptr<WriteWatch> w;
    std::shared_ptr<asio::steady_timer> t;
    ~StopWatch() {
      w->done = true;
      t->cancel();
    }
  } stop{watch, timer};

  while (true) {
    std::optional<WireMessage> message = co_await receiver.receive();
    if (!message) {
      asio::error_code ec;
      // Only the sending side is closed, after all messages are written, so the peer sees the end
      // of the stream behind the last one.
      socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
      if (ec) log_debug(log, "writer shutdown error (best-effort)", {field("error", ec.message())});
      co_return WriterEnd::ChannelClosed;
    }
    const auto framed = frame_header(message->size());
    if (!framed) {
      log_error(log, "writer task: message too large to frame; ending the connection",
                {field("len", message->size()), field("error", framed.error().display())});
      co_return WriterEnd::Oversized;
    }
    // The frame's header, then each piece where it lies: one gather write for the whole frame when
    // the socket takes it, however many pieces the message has.
    const std::array<uint8_t, 4> head = *framed;
    // These are views: `head` and `message` must stay in place until the last byte is written.
    std::vector<asio::const_buffer> unwritten;
    unwritten.reserve(message->pieces().size() + 1);
    unwritten.push_back(asio::buffer(head));
    for (const auto& piece : message->pieces()) unwritten.push_back(asio::buffer(piece));
    const size_t total = head.size() + message->size();
    watch->writing = true;
    // Starts afresh for each message, or the idle time before it would count towards a stall.
    watch->last_progress = config.clock();
    size_t written = 0;
    size_t next = 0;  // the first buffer not yet written whole
    while (written < total) {
      asio::error_code ec;
      const size_t n = co_await socket.async_write_some(std::span(unwritten).subspan(next),
                                                        asio::redirect_error(asio::use_awaitable, ec));
      // Looked at before `ec`, because the watch's cancel shows up there as a plain aborted write.
      if (watch->stalled) {
        log_error(log, "writer task: socket write made no progress; ending the connection",
                  {field("stalled_ms", std::chrono::duration_cast<std::chrono::milliseconds>(config.stall_limit).count()),
                   field("unwritten", total - written)});
        co_return WriterEnd::Stalled;
      }
      // Without this, a write that takes nothing and reports no error would repeat for ever.
      if (!ec && n == 0) ec = asio::error::make_error_code(asio::error::broken_pipe);
      if (ec) {
        log_error(log, "writer task: socket write failed", {field("error", n == 0 && !ec ? "WriteZero" : ec.message())});
        co_return WriterEnd::WriteFailed;
      }
      written += n;
      next = consume(unwritten, next, n);
      watch->last_progress = config.clock();
    }
    message.reset();
    watch->writing = false;
    log_debug(log, "wrote frame", {field("len", written)});
  }
}

}  // namespace pelk::smb
