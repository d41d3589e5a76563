// `pelkDrive --evict`: before anything else of the program (links, the GUI), the eviction of all
// the suite's domains runs on a thread of its own while the caller waits up to 120 seconds; when
// it ended in time its one line goes to standard output. Either way the mode ends with status 0,
// and the program exits at once: a hung eviction cannot keep the process alive.
// Thread-safety: call from main before other threads start; the eviction's thread shares only the
// manager and the result hand-off with it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <semaphore>
#include <string>

#include "app/spine/evict/domain_manager.h"

namespace pelk::spine {

inline constexpr std::chrono::seconds kEvictLimit{120};

// Whether an argument is exactly "--evict" (never argv[0]).
bool evictModeAsked(int argc, char** argv);

// Waits for `done` at most `limit`; true when it was released in time.
using EvictWait = std::function<bool(std::binary_semaphore& done, std::chrono::seconds limit)>;
EvictWait liveEvictWait();

// Runs the eviction, writes its line (with a line feed) to `out` when it ended in time, and
// answers the exit status.
int runEvictMode(std::shared_ptr<DomainManager> manager, const std::string& home, std::ostream& out,
                 const EvictWait& wait = liveEvictWait());

}  // namespace pelk::spine
