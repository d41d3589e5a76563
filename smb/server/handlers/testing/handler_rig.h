// HandlerRig: one server state (the user "bench", optionally a public share) and connections on
// it whose writer channels a test reads, with the session handlers run directly on a request's
// bytes, as dispatch would run them. Directory opens are made by hand on a session's tree.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"
#include "smb/server/runtime/writer_channel.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb::testing {

inline constexpr char kBenchUser[] = "bench";
inline constexpr char kBenchPassword[] = "pelk-pass";

struct RigConnection {
  std::shared_ptr<Connection> conn;
  std::optional<WriterSender> sender;  // the frame tasks' side; reset() lets the channel close
  std::optional<WriterReceiver> receiver;
};

class HandlerRig {
 public:
  explicit HandlerRig(bool public_share = false, size_t writer_capacity = kWriterChannelCapacity);

  // Another connection on the same server, registered as live.
  RigConnection& add_connection(size_t writer_capacity = kWriterChannelCapacity);
  RigConnection& first() { return *connections_.front(); }

  struct Answer {
    HandlerResponse response;
    Bytes bytes;  // the whole response as build_response_bytes makes it
    bool end_connection = false;
    bool committing = false;  // the handler marked the request committing
  };
  // Runs the handler of the request's command on `on` (the first connection by default).
  Answer run(std::span<const uint8_t> request, RigConnection* on = nullptr);

  // NEGOTIATE `dialect`, then a SPNEGO logon of bench (or an anonymous one, which needs a public
  // share); the SessionId.
  uint64_t log_on(uint16_t dialect, RigConnection* on = nullptr, bool anonymous = false);
  // A tree on the session with one hand-made open per FileId (both halves the number given).
  void add_tree(RigConnection& on, uint64_t session_id, uint32_t tree_id, std::vector<std::pair<uint64_t, bool>> opens);
  // An empty tree on the session, connected to a share named "Files" over `backend`, as
  // TREE_CONNECT makes it.
  SharedTree connect_tree(RigConnection& on, uint64_t session_id, uint32_t tree_id,
                          std::shared_ptr<ShareBackend> backend, bool writable);

  // The messages in the connection's writer channel now, in order, without waiting for more.
  std::vector<Bytes> take_sent(RigConnection& on);
  std::vector<Bytes> take_sent() { return take_sent(first()); }

  // Runs the coroutine on the rig's one-thread runtime until it ends. Tasks it leaves waiting (a
  // backlog's drain for a writer nobody reads) stay parked there and move on at later calls.
  template <class T>
  T await(asio::awaitable<T> task) {
    std::optional<T> out;
    asio::co_spawn(io_, [&]() -> asio::awaitable<void> { out.emplace(co_await std::move(task)); }, asio::detached);
    run_until([&] { return out.has_value(); });
    return std::move(*out);
  }
  void await(asio::awaitable<void> task) {
    bool done = false;
    asio::co_spawn(io_, [&]() -> asio::awaitable<void> { co_await std::move(task); done = true; }, asio::detached);
    run_until([&] { return done; });
  }

  const std::shared_ptr<ServerState>& state() const { return state_; }

 private:
  void run_until(const std::function<bool()>& done);

  // First, so that it goes last: parked tasks hold parts of the connections.
  asio::io_context io_;
  std::shared_ptr<ServerState> state_;
  std::vector<std::unique_ptr<RigConnection>> connections_;
  uint64_t next_message_id_ = 1;
};

}  // namespace pelk::smb::testing
