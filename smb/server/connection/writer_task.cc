#include "smb/server/connection/writer_task.h"

#include <memory>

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

// What the write and its watch share; both run on the writer's strand.
struct WriteWatch {
  bool writing = false;
  bool done = false;
  bool stalled = false;
  int64_t last_progress = 0;
};

asio::awaitable<void> watch_stalls(asio::ip::tcp::socket& socket, std::shared_ptr<WriteWatch> w,
                                   std::shared_ptr<asio::steady_timer> timer, WriterConfig config) {
  while (!w->done) {
    timer->expires_after(config.check_every);
    asio::error_code ec;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (w->done) break;
    if (w->writing && config.clock() - w->last_progress >= config.stall_limit.count()) {
      w->stalled = true;
      asio::error_code ignored;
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
      socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
      if (ec) log_debug(log, "writer shutdown error (best-effort)", {field("error", ec.message())});
      co_return WriterEnd::ChannelClosed;
    }
    Bytes frame;
    if (auto framed = encode_frame(*message, frame); !framed) {
      log_error(log, "writer task: message too large to frame; ending the connection",
                {field("len", message->size()), field("error", framed.error().display())});
      co_return WriterEnd::Oversized;
    }
    message.reset();
    watch->writing = true;
    watch->last_progress = config.clock();
    size_t written = 0;
    while (written < frame.size()) {
      asio::error_code ec;
      const size_t n = co_await socket.async_write_some(asio::buffer(frame.data() + written, frame.size() - written),
                                                        asio::redirect_error(asio::use_awaitable, ec));
      if (watch->stalled) {
        log_error(log, "writer task: socket write made no progress; ending the connection",
                  {field("stalled_ms", std::chrono::duration_cast<std::chrono::milliseconds>(config.stall_limit).count()),
                   field("unwritten", frame.size() - written)});
        co_return WriterEnd::Stalled;
      }
      if (!ec && n == 0) ec = asio::error::make_error_code(asio::error::broken_pipe);
      if (ec) {
        log_error(log, "writer task: socket write failed", {field("error", n == 0 && !ec ? "WriteZero" : ec.message())});
        co_return WriterEnd::WriteFailed;
      }
      written += n;
      watch->last_progress = config.clock();
    }
    watch->writing = false;
    log_debug(log, "wrote frame", {field("len", written)});
  }
}

}  // namespace pelk::smb
