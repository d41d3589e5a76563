// smb_test_server: the SMB server over folders of this machine, on 127.0.0.1 only, for tests and
// for trying a client by hand. It prints "listening 127.0.0.1:N" once it accepts connections and
// stops on SIGTERM or SIGINT.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

#include "platform/crypto.h"
#include "platform/heap.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/server/smb_server.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/test_server_options.h"

namespace pelk::smb::testing {
namespace {

// A fresh folder for one share's named streams, outside every served folder.
std::string streams_folder_for(const std::string& share) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("smb-streams-" + share + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// A backend's namespace changed (on the thread that changed it): held CHANGE_NOTIFY requests are
// completed by enumeration, on the server's runtime.
void namespace_changed(asio::io_context& io, const std::shared_ptr<SmbServer>& server) {
  asio::co_spawn(io, [server]() -> asio::awaitable<void> { co_await notify_enum_dir(*server->state()); }, asio::detached);
}

int run(const TestServerOptions& o) {
  set_log_level(o.log);
  auto builder = SmbServer::builder();
  builder.listen(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), o.port));
  if (o.user) builder.user(*o.user, *o.password);
  if (o.max_read) builder.max_read(*o.max_read);
  if (o.max_write) builder.max_write(*o.max_write);

  asio::io_context io(static_cast<int>(o.threads));
  std::shared_ptr<SmbServer> server;  // filled once built; the backends report through it
  auto report = std::make_shared<std::weak_ptr<SmbServer>>();
  for (const ShareOption& s : o.shares) {
    DirectoryShare d;
    d.root = s.dir;
    d.read_only = s.read_only;
    d.server_side_copy = s.copy;
    d.by_identity = s.by_id;
    if (s.streams) {
      std::string folder = streams_folder_for(s.name);
      if (folder.empty()) {
        std::fprintf(stderr, "smb_test_server: cannot make a streams folder for share %s\n", s.name.c_str());
        return 2;
      }
      d.streams_folder = folder;
    }
    d.on_change = [report, &io](const NamespaceChange&) {
      if (auto live = report->lock()) namespace_changed(io, live);
    };
    auto backend = DirectoryBackend::make(std::move(d));
    if (!backend) {
      std::fprintf(stderr, "smb_test_server: share %s: %s\n", s.name.c_str(), backend.error().text.c_str());
      return 2;
    }
    for (auto& [op, ms] : o.delays) (*backend)->script().delay(op, ms);
    for (auto& [op, error] : o.faults) (*backend)->script().fail(op, error);
    Share share(s.name, *backend);
    if (o.user) share.user(*o.user);
    else if (s.read_only) share.public_read_only();
    else share.public_read_write();
    builder.share(std::move(share));
  }
  auto built = SmbServer::build(std::move(builder));
  if (!built) {
    std::fprintf(stderr, "smb_test_server: %s\n", built.error().message().c_str());
    return 2;
  }
  server = *built;
  *report = server;

  int status = 0;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        if (auto bound = co_await server->bind(); !bound) {
          std::fprintf(stderr, "smb_test_server: %s\n", bound.error().text.c_str());
          status = 1;
          io.stop();
          co_return;
        }
        auto at = server->local_endpoint();
        std::printf("listening 127.0.0.1:%u\n", at ? unsigned(at->port()) : 0u);
        std::fflush(stdout);
        if (auto served = co_await server->serve(); !served) {
          std::fprintf(stderr, "smb_test_server: %s\n", served.error().text.c_str());
          status = 1;
        }
        // Connections still open end with the process.
        io.stop();
      },
      asio::detached);
  asio::signal_set signals(io, SIGTERM, SIGINT);
  signals.async_wait([&](std::error_code ec, int) {
    if (!ec) server->shutdown();
  });

  std::vector<std::thread> threads;
  for (unsigned i = 1; i < o.threads; ++i) threads.emplace_back([&] { io.run(); });
  io.run();
  for (auto& t : threads) t.join();
  return status;
}

}  // namespace
}  // namespace pelk::smb::testing

int main(int argc, char** argv) {
  // Every WRITE and READ of a large file allocates and frees buffers of a MiB: kept for reuse, they
  // are not faulted in afresh each time.
  pelk::platform::keep_freed_memory_for_reuse();
  pelk::platform::require_crypto("pelkos-smb");
  auto options = pelk::smb::testing::parse_test_server_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "smb_test_server: %s\n", options.error().c_str());
    return 2;
  }
  return pelk::smb::testing::run(*options);
}
