// Op 26: the trash at or below a path, newest first, with the daemon's own write probes and the
// versions of files still kept hidden.
#include <algorithm>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/trash/trash_ops.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/probe_name.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/records.h"
#include "platform/text.h"

namespace pelk::service::trash {
namespace {

std::string_view last_component(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

uint64_t unsigned_of(int64_t v) { return v < 0 ? 0 : static_cast<uint64_t>(v); }

wire::TrashEntry record_of(const retain::Retained& r) {
  uint8_t flags = 0;
  if (r.is_folder) flags |= 0x01;
  if (r.conflict) flags |= 0x02;
  return wire::TrashEntry{unsigned_of(r.id),
                          unsigned_of(r.size),
                          unsigned_of(r.at),
                          unsigned_of(r.expires),
                          unsigned_of(r.replaced_by.value_or(0)),
                          unsigned_of(r.copy.value_or(0)),
                          static_cast<uint8_t>(r.reason),
                          flags,
                          r.actor,
                          r.path,
                          r.holds};
}

}  // namespace

wire::OpResult trash_list(Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  auto most = in.u64();
  if (!most.ok()) return tree::failed(most.error());
  auto filter_read = in.str();
  if (!filter_read.ok()) return tree::failed(filter_read.error());
  const std::string filter(*filter_read);
  const uint64_t limit = std::clamp<uint64_t>(*most, 1, kMostListed);

  std::vector<retain::Retained> items;
  {
    tree::Asked ix = tree::reads_of(drive);
    auto listed = ix->retained(filter);
    if (!listed.ok()) return tree::failed(listed.error());
    items = std::move(*listed);
  }
  // What a save replaced is an earlier version of the file that took its place, listed with that
  // file's versions: a save by rename, or a save into a name deleted a moment before, deletes
  // nothing the person would look for in the trash.
  std::erase_if(items, [](const retain::Retained& r) { return r.saved_version; });
  const size_t before = items.size();
  std::erase_if(items, [](const retain::Retained& r) { return tree::is_probe_name(last_component(r.path)); });
  if (size_t hidden = before - items.size(); hidden > 0) {
    say(drive.label + ": trash list under " + platform::quoted(filter) + " hid " + std::to_string(hidden) +
        " of our own write-probe artifact(s); they are still retained and `pelkos-dev trash ls` lists them");
  }

  const uint64_t count = items.size();
  const bool truncated = limit < count;
  const uint64_t n = std::min(limit, count);
  wire::Bytes out;
  wire::put_u64(out, retain::retain_window_secs());
  wire::put_u8(out, truncated ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(n));
  for (uint64_t i = 0; i < n; ++i) wire::put_trash(out, record_of(items[i]));
  if (truncated) {
    say(drive.label + ": trash list under " + platform::quoted(filter) + " truncated to " + std::to_string(limit) + " of " +
        std::to_string(count) + " item(s); the reply says so");
  }
  return tree::capped(std::move(out));
}

}  // namespace pelk::service::trash
