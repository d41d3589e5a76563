// NotifyServer: the SMB server core run in the test's process on loopback, with the one user
// "bench", over shares added while it runs (ConfigHandle::add_share) that serve folders of this
// machine through the directory test backend. The backends report no change of their own, so a
// CHANGE_NOTIFY held on them completes only through the server's notify path (notify_enum_dir),
// which is what the change-journal watch drives.
//
// Thread-safety: construct and destroy on one thread; the rest from any thread. Tasks spawned on
// its runtime end with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "platform/result.h"
#include "smb/server/server/smb_server.h"

namespace pelk::smb::adapter::testing {

inline constexpr const char* kNotifyUser = "bench";
inline constexpr const char* kNotifyPassword = "pelk-notify-pass";

class NotifyServer {
 public:
  NotifyServer();
  ~NotifyServer();
  NotifyServer(const NotifyServer&) = delete;
  NotifyServer& operator=(const NotifyServer&) = delete;

  // Whether it listens; the sentence says why not.
  const std::string& failure() const { return failure_; }
  uint16_t port() const { return port_; }
  const std::shared_ptr<SmbServer>& server() const { return server_; }

  // Serves `folder` as the share `name`, granting "bench" read-write.
  Result<void, std::string> add_share(const std::string& name, const std::string& folder);
  // How many CHANGE_NOTIFY requests are held on the server's live connections now.
  size_t held_notifies();
  // Runs the task on the server's runtime until the runtime ends.
  void spawn(asio::awaitable<void> task) { asio::co_spawn(io_, std::move(task), asio::detached); }
  // Ends the server and its runtime now, with every task on it (the destructor does the same).
  void stop();

 private:
  asio::io_context io_{2};
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
  std::shared_ptr<SmbServer> server_;
  uint16_t port_ = 0;
  std::string failure_;
};

}  // namespace pelk::smb::adapter::testing
