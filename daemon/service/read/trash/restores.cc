// Ops 27, 28, 34 and 46: bringing a retained item back (where it was, to a chosen path, or as the
// current generation of its file) and destroying one for good. Each is one index call under the
// drive's write lock; the log line and the reply come after it is released.
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/trash/trash_ops.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/text.h"

namespace pelk::service::trash {
namespace {

constexpr std::string_view kUnknownActor = "unknown";

// The handlers for ops 27, 28, 34 and 46 share this text, and the tests compare it word for word.
std::string not_retained(uint64_t id) { return "item " + std::to_string(id) + " is not a retained item"; }

// The actor label after the id: "unknown" when the body ends or the text cannot be read.
std::string actor_after(wire::Body& in) {
  if (in.left() == 0) return std::string(kUnknownActor);
  auto label = in.str();
  return label.ok() ? std::string(*label) : std::string(kUnknownActor);
}

// On the wire 0 stands for "nothing was displaced", so none, 0 and negative ids all become 0,
// while 17 stays 17. Callers use the result directly as a condition.
uint64_t id_of(const std::optional<int64_t>& id) { return id && *id > 0 ? static_cast<uint64_t>(*id) : 0; }

// The reply of both ops that can displace a file: the displaced item's id first, 0 for none, then
// the path the item landed on.
wire::Bytes displaced_and_path(const retain::RestoreOutcome& done) {
  wire::Bytes out;
  wire::put_u64(out, id_of(done.replaced));
  wire::put_text(out, done.path);
  return out;
}

}  // namespace

// The index answers in two layers: an error when the call itself failed, and an empty optional
// when the id names no retained item. Each becomes its own failure reply, and the second is told
// apart only after the lock is gone.
wire::OpResult trash_restore(Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  auto id = in.u64();
  if (!id.ok()) return tree::failed(id.error());
  const std::string actor = actor_after(in);
  std::optional<retain::RestoreOutcome> done;
  {
    // `ix` holds the connection's lock until this block ends, early returns included. The outcome
    // is moved to `done`, declared outside, so that it outlives the lock.
    tree::Asked ix = tree::main_of(drive);
    auto restored = ix->restore(static_cast<int64_t>(*id), actor);
    if (!restored.ok()) return tree::failed(restored.error());
    done = std::move(*restored);
  }
  if (!done) return tree::failed(not_retained(*id));
  say(drive.label + ": restored retained item " + std::to_string(*id) + " to " + done->path + " for " +
      platform::quoted(actor));
  wire::Bytes out;
  wire::put_text(out, done->path);
  return out;
}

// No actor is read here, and bytes after the id are ignored. The row count covers a folder's
// contents as well: purging a folder that held two files answers 3.
wire::OpResult trash_purge(Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  auto id = in.u64();
  if (!id.ok()) return tree::failed(id.error());
  std::optional<std::pair<std::string, uint64_t>> done;
  {
    tree::Asked ix = tree::main_of(drive);
    auto purged = ix->purge(static_cast<int64_t>(*id));
    if (!purged.ok()) return tree::failed(purged.error());
    done = std::move(*purged);
  }
  if (!done) return tree::failed(not_retained(*id));
  const auto& [path, rows] = *done;
  say(drive.label + ": PURGED retained " + path + " (item " + std::to_string(*id) + ", " + std::to_string(rows) +
      " row(s)); it cannot be restored");
  wire::Bytes out;
  wire::put_u64(out, rows);
  wire::put_text(out, path);
  return out;
}

// Decodes like `trash_restore`, with the label optional, but the reply leads with the id of the
// generation that had to make way.
wire::OpResult restore_version(Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  auto id = in.u64();
  if (!id.ok()) return tree::failed(id.error());
  const std::string actor = actor_after(in);
  std::optional<retain::RestoreOutcome> done;
  {
    tree::Asked ix = tree::main_of(drive);
    auto restored = ix->restore_as_current(static_cast<int64_t>(*id), actor);
    if (!restored.ok()) return tree::failed(restored.error());
    done = std::move(*restored);
  }
  if (!done) return tree::failed(not_retained(*id));
  std::string line = drive.label + ": made retained item " + std::to_string(*id) + " current at " + done->path +
                     " for " + platform::quoted(actor);
  // A non-zero id means a live generation stood at the path and is now retained itself, so the log
  // names the item that would bring it back.
  if (uint64_t displaced = id_of(done->replaced)) {
    line += "; the generation there is retained as item " + std::to_string(displaced);
  } else {
    line += "; the path was free";
  }
  say(line);
  return displaced_and_path(*done);
}

// Unlike ops 27 and 34, the actor label is required here: a body that ends after the destination
// is refused instead of being logged as "unknown".
wire::OpResult trash_restore_to(Daemon& drive, const wire::Request& request) {
  // Nine bytes are the 8 of the id and the 1 of the mode. The texts that follow are checked as
  // they are read.
  if (request.body.size() < 9) return tree::failed("short body");
  wire::Body in(request.body);
  auto id = in.u64();
  auto mode = in.u8();
  if (!id.ok()) return tree::failed(id.error());
  if (!mode.ok()) return tree::failed(mode.error());
  // Refused before the index is touched, so an unknown mode changes nothing on the drive.
  if (*mode > 1) {
    return tree::failed("restore mode " + std::to_string(*mode) + " is not copy (0) or replace (1)");
  }
  auto destination_read = in.str();
  if (!destination_read.ok()) return tree::failed(destination_read.error());
  const std::string destination(*destination_read);
  auto actor_read = in.str();
  if (!actor_read.ok()) return tree::failed(actor_read.error());
  const std::string actor(*actor_read);

  std::optional<retain::RestoreOutcome> done;
  {
    tree::Asked ix = tree::main_of(drive);
    // The last argument is true for replace and false for copy.
    auto restored = ix->restore_to(static_cast<int64_t>(*id), actor, destination, *mode == 1);
    if (!restored.ok()) return tree::failed(restored.error());
    done = std::move(*restored);
  }
  if (!done) return tree::failed(not_retained(*id));
  std::string line = drive.label + ": restored retained item " + std::to_string(*id) + " to " + done->path + " for " +
                     platform::quoted(actor);
  if (uint64_t displaced = id_of(done->replaced)) {
    line += "; the file there is retained as item " + std::to_string(displaced);
  } else {
    // With nothing displaced, the log gives the path asked for beside the path the index reports,
    // so that a difference between them shows.
    line += " (asked for " + destination + ")";
  }
  say(line);
  return displaced_and_path(*done);
}

// The numbers are the operation bytes clients send, so an entry may be moved within the list but
// its number must stay with its handler.
std::vector<std::pair<uint8_t, Op>> trash_handlers() {
  return {{26, trash_list},      {27, trash_restore},      {28, trash_purge}, {29, trash_stats},
          {33, versions},        {34, restore_version},    {46, trash_restore_to}};
}

}  // namespace pelk::service::trash
