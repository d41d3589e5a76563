// pelkos-smb: the loopback SMB server that serves each drive of the daemon as a share. Everything
// it takes from the process (arguments, environment, home, process id, temporary folder) is
// gathered here. Start-up is one coroutine on the runtime (so its steps run one after another),
// and the runtime's threads, the main thread among them, serve the connections and the background
// tasks beside it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "platform/crypto.h"
#include "platform/heap.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "smb/adapter/startup/startup.h"

namespace {

constexpr unsigned kFewestThreads = 2;
// The runtime's work is short steps of coroutines that wait on sockets (the blocking pool takes
// the file work). On more threads than this every completion wakes an idle one, and the hand-offs
// cost more than the threads serve: on 15 threads a small put spent about 40 % more CPU in futex
// wake-ups, and a large get ran about a third slower, than on 4.
constexpr unsigned kMostThreads = 4;

std::string temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelk::smb::adapter;
  pelk::platform::keep_freed_memory_for_reuse();
  pelk::platform::ignore_sigpipe();
  pelk::platform::require_crypto("pelkos-smb");
  Launch launch;
  launch.args.assign(argv + std::min(argc, 1), argv + argc);
  launch.pid = ::getpid();
  launch.temp_folder = temp_folder();

  std::optional<pelk::Result<void, std::string>> outcome;
  std::unique_ptr<asio::io_context> io;
  std::vector<std::thread> workers;
  try {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), kFewestThreads, kMostThreads);
    io = std::make_unique<asio::io_context>(static_cast<int>(threads));
    auto blocking = std::make_shared<BlockingPool>();
    auto work = asio::make_work_guard(*io);
    asio::co_spawn(*io, start_up(std::move(launch), StartupRuntime{pelk::smb::steady_timer_clock(), blocking}),
                   [&](std::exception_ptr thrown, pelk::Result<void, std::string> result) {
                     if (thrown) {
                       try {
                         std::rethrow_exception(thrown);
                       } catch (const std::exception& e) {
                         outcome.emplace(pelk::Err(std::string("start-up failed: ") + e.what()));
                       } catch (...) {
                         outcome.emplace(pelk::Err(std::string("start-up failed")));
                       }
                     } else {
                       outcome.emplace(std::move(result));
                     }
                     io->stop();
                   });
    for (unsigned i = 1; i < threads; ++i) {
      workers.emplace_back([&] {
        try {
          io->run();
        } catch (const std::exception& e) {
          const std::string line = std::string("pelkos-smb: a worker thread failed: ") + e.what() + "\n";
          (void)::write(2, line.data(), line.size());
          std::_Exit(1);
        }
      });
    }
    io->run();
  } catch (const std::exception&) {
    std::fputs("Failed building the Runtime\n", stderr);
    std::_Exit(1);
  }
  for (std::thread& t : workers) t.join();
  if (outcome && !outcome->ok()) {
    const std::string line = "Error: " + pelk::platform::quoted(outcome->error()) + "\n";
    (void)::write(2, line.data(), line.size());
    // Connections and tasks still open end with the process; nothing is left to unwind.
    std::_Exit(1);
  }
  std::_Exit(0);
}
