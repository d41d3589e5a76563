// Op 33: the generations of a file, the current one first, then those it replaced, newest first.
#include <algorithm>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/trash/trash_ops.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/records.h"
#include "platform/text.h"

namespace pelk::service::trash {
namespace {

// Negative numbers are sent as 0. A plain cast would turn -1 into 18446744073709551615 on the
// wire.
uint64_t unsigned_of(int64_t v) { return v < 0 ? 0 : static_cast<uint64_t>(v); }

}  // namespace

wire::OpResult versions(Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  auto most = in.u64();
  if (!most.ok()) return tree::failed(most.error());
  auto path_read = in.str();
  if (!path_read.ok()) return tree::failed(path_read.error());
  const std::string path(*path_read);
  // A request for 0 generations is raised to 1, and one above kMostListed is lowered to it, so n
  // below is 0 only when the index returned an empty list.
  const uint64_t limit = std::clamp<uint64_t>(*most, 1, kMostListed);

  // Declared outside the block so that the answer outlives the lock: the connection is free again
  // before the reply is built and the log line is said.
  std::optional<std::vector<retain::Version>> found;
  {
    tree::Asked ix = tree::walks_of(drive);
    auto listed = ix->versions(path);
    // A folder at this path is not passed on as an index error. It leaves found unset, so the
    // client gets the "no file at" text below.
    if (!listed.ok() && !listed.error().is<index::IndexError::IsADirectory>()) return tree::failed(listed.error());
    if (listed.ok()) found = std::move(*listed);
  }
  if (!found) return tree::failed("no file at " + platform::quoted(path));

  const uint64_t count = found->size();
  // With 12 generations and a limit of 10, truncated is true and n is 10; the log line still names
  // both numbers.
  const bool truncated = limit < count;
  const uint64_t n = std::min(limit, count);
  wire::Bytes out;
  wire::put_u64(out, retain::retain_window_secs());
  wire::put_u8(out, truncated ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(n));
  for (uint64_t i = 0; i < n; ++i) {
    const retain::Version& v = (*found)[i];
    wire::put_version(out, wire::Version{unsigned_of(v.id), unsigned_of(v.size), unsigned_of(v.written),
                                         unsigned_of(v.displaced), unsigned_of(v.expires),
                                         static_cast<uint8_t>(v.current ? 1 : 0), v.actor});
  }
  if (truncated) {
    say(drive.label + ": versions of " + platform::quoted(path) + " truncated to " + std::to_string(limit) + " of " +
        std::to_string(count) + " generation(s); the reply says so");
  }
  return tree::capped(std::move(out));
}

}  // namespace pelk::service::trash
