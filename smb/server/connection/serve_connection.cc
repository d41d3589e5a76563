/*
 * Ties the life of one connection together: it wraps the socket in a shared ConnectionIo,
 * registers the record, starts the writer on the same executor and awaits the reader. The writer's
 * end reaches the reader as an event and this coroutine through writer_done. Clean-up runs in a
 * fixed order: reader, writer, byte ranges, socket, registration.
 */
#include "smb/server/connection/serve_connection.h"

#include <asio/co_spawn.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace {

std::string text_of(const std::optional<IoError>& r) { return r ? r->text : "ok"; }

}  // namespace

asio::awaitable<std::optional<IoError>> serve_connection(asio::ip::tcp::socket socket, std::shared_ptr<ServerState> state,
                                                         std::shared_ptr<Connection> conn, asio::any_io_executor pool,
                                                         LogContext log, ConnectionConfig config) {
  auto ex = co_await asio::this_coro::executor;
  auto io = std::make_shared<ConnectionIo>(std::move(socket));
  // Posted to the socket's executor, so it can be called from another thread. The weak pointer
  // keeps the record from holding the socket open, and a shutdown, unlike a close, lets a pending
  // read end and the reader leave by its usual path.
  conn->hang_up.set([weak = std::weak_ptr<ConnectionIo>(io), ex] {
    asio::post(ex, [weak] {
      if (auto held = weak.lock()) {
        std::error_code ignored;
        held->socket.shutdown(asio::socket_base::shutdown_both, ignored);
      }
    });
  });
  const uint64_t number = state->connections.add(conn);
  // A connection that never logs on would hold its place among the server's connections for as
  // long as its peer keeps it open; past its time it is closed. One served already logged
  // on has no such time.
  std::unique_ptr<Alarm> logon_deadline;
  if (!conn->logged_on.load()) {
    logon_deadline = config.reader.timers->alarm(
        ex, config.reader.timers->now() + std::chrono::nanoseconds(kTimeToLogOn).count(), [conn, log] {
          // Asked again, since the logon may have come after the alarm was set.
          if (conn->logged_on.load()) return;
          log_info(log, "closing a connection that did not log on in time",
                   {field("seconds", std::chrono::duration_cast<std::chrono::seconds>(kTimeToLogOn).count())});
          (*conn->hang_up.get())();
        });
  }

  auto [sender, receiver] = WriterChannel::make();
  // The full sender moves into the reader below. A full one kept in the record would hold the
  // channel open during the wait for the writer's end.
  conn->writer.set(sender.downgrade());
  using Done = asio::experimental::concurrent_channel<void(std::error_code, bool)>;
  // Room for one, so a writer that ends before anyone waits still leaves its mark.
  auto writer_done = std::make_shared<Done>(ex, 1);
  // writer_task has the socket by reference; the `io` held in this handler keeps it alive until
  // the writer is over. The handler also runs when the writer threw.
  asio::co_spawn(ex, writer_task(io->socket, std::move(receiver), log, config.writer),
                 [io, writer_done](std::exception_ptr, WriterEnd) {
                   io->writer_ended();
                   writer_done->try_send(std::error_code{}, true);
                 });
  log_info(log, "connection accepted");

  std::optional<IoError> result =
      co_await reader_task(state, conn, io, std::move(sender), pool, log, std::move(config.reader));
  log_debug(log, "reader exited", {field("reader_result", text_of(result))});

  logon_deadline.reset();
  std::error_code ec;
  // Waiting before the close lets the writer send what is still in its channel.
  co_await writer_done->async_receive(asio::redirect_error(asio::use_awaitable, ec));
  // The reader has waited for its frame tasks, so no LOCK of this connection comes after this.
  state->byte_ranges.release_connection(conn);
  io->socket.close(ec);
  state->connections.remove(number);
  log_info(log, "connection closed");
  co_return result;
}

asio::awaitable<void> connection_loop(asio::ip::tcp::socket socket, std::shared_ptr<ServerState> state,
                                      asio::any_io_executor pool, LogContext log, ConnectionConfig config) {
  auto conn = Connection::make(state->config.server_guid, state->config.max_read, state->config.max_write, log);
  auto result = co_await serve_connection(std::move(socket), state, std::move(conn), std::move(pool), log,
                                          std::move(config));
  if (result) log_error(log, "connection loop exited with error", {field("error", result->text)});
}

}  // namespace pelk::smb
