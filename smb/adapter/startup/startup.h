// The start-up of pelkos-smb: reads the mode and settings, prepares its folders and log, takes the
// password, waits for the daemon (agent mode), names and stands up one share per drive, tidies what
// earlier runs left in scratch, builds the server with its one user, binds the loopback listener
// (agent mode choosing and recording its port, listen_port.h), publishes the share list and starts
// the new-drive task (agent mode), announces the shares, then runs the accept loop until it
// returns.
//
// Agent mode (no arguments) points standard error at adapter.log in the support folder; bench mode
// (the daemon socket path, then optionally the port) serves one share and writes nothing to the
// support folder. Every line is one line on standard error; the server's structured log goes to
// standard output, filtered by SPDLOG_LEVEL ("warn" when unset or unreadable).
//
// Thread-safety: start_up is awaited once per process, on the runtime the service's tasks and
// connections run on (a coroutine's steps never overlap); it changes process-wide state (standard
// error, the working directory, the bench commit delay).
#pragma once

#include <memory>
#include <string>

#include <asio/awaitable.hpp>

#include "platform/result.h"
#include "smb/adapter/file/blocking_pool.h"
#include "smb/adapter/startup/settings.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::adapter {

// What start-up runs its waits and blocking work on.
struct StartupRuntime {
  std::shared_ptr<TimerClock> clock = steady_timer_clock();
  std::shared_ptr<BlockingPool> blocking;
};

// The error is the sentence main prints after "Error: " in its quoted form.
asio::awaitable<Result<void, std::string>> start_up(Launch launch, StartupRuntime runtime);

}  // namespace pelk::smb::adapter
