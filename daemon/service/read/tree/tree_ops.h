// The tree operations of a drive socket: questions about the namespace (metadata, listings, tree
// pages, search, lookup by name, the change journal, the files held here), changes to it (create,
// delete, rename, times, copies as metadata, names to fix) and named streams. Each runs on the
// connection thread that read the request, with the body as untrusted input; each takes the lock
// of the index connection it asks only for its queries and builds the reply after letting go.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/read/tree/open_files.h"
#include "daemon/service/serve/wire/connection_handler.h"
#include "daemon/service/serve/wire/frame.h"

namespace pelk::tree {

using Op = std::function<wire::OpResult(service::Daemon&, const wire::Request&)>;

// Every tree operation by number, asking `opens` about open and saving files.
std::vector<std::pair<uint8_t, Op>> tree_handlers(std::shared_ptr<OpenFiles> opens);

// Questions.
wire::OpResult metadata(service::Daemon& drive, OpenFiles& opens, const wire::Request& request);  // op 2
wire::OpResult list(service::Daemon& drive, const wire::Request& request, size_t cap = wire::kFrameCap);  // op 3
wire::OpResult list_page(service::Daemon& drive, const wire::Request& request);  // op 25
wire::OpResult tree_page(service::Daemon& drive, const wire::Request& request);  // op 41
wire::OpResult search(service::Daemon& drive, const wire::Request& request);     // op 24
wire::OpResult child(service::Daemon& drive, const wire::Request& request);      // op 32
wire::OpResult files_here(service::Daemon& drive, const wire::Request& request); // op 59

// Op 40 waits between polls of the journal; the clock and the pause are the caller's.
struct PollClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> pause;
  static PollClock real();
};
wire::OpResult changes(service::Daemon& drive, const wire::Request& request, const PollClock& clock);  // op 40

// Changes.
wire::OpResult create(service::Daemon& drive, const wire::Request& request);                      // op 11
wire::OpResult remove(service::Daemon& drive, const wire::Request& request);                      // op 12
wire::OpResult rename(service::Daemon& drive, OpenFiles& opens, const wire::Request& request);    // op 13
wire::OpResult set_mtime(service::Daemon& drive, const wire::Request& request);                   // op 37
wire::OpResult clone_node(service::Daemon& drive, OpenFiles& opens, const wire::Request& request);  // op 43
wire::OpResult clone_onto(service::Daemon& drive, OpenFiles& opens, const wire::Request& request);  // op 44
wire::OpResult names_to_fix(service::Daemon& drive, const wire::Request& request);                // op 57

// Named streams.
inline constexpr uint64_t kStreamCap = 16777216;
wire::OpResult streams(service::Daemon& drive, const wire::Request& request);     // op 16
wire::OpResult stream_get(service::Daemon& drive, const wire::Request& request);  // op 17
wire::OpResult stream_set(service::Daemon& drive, const wire::Request& request);  // op 18

}  // namespace pelk::tree
