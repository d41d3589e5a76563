// Copies as metadata: an item under a new name (op 43) and a file's content onto an empty file
// (op 44). Neither reads or uploads a byte; both are refused while a mount still owes a save
// inside the source, whose content is then not on the drive yet.
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/tree/check_name.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/read/tree/routines.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::tree {
namespace {

// The client falls back to copying bytes when it sees this status.
constexpr uint8_t kCopyBytesStatus = 0xFE;

}  // namespace

// The name is checked and the owed saves are asked about before the main connection is locked, so
// a refusal on either ground never reaches the index's clone_node.
wire::OpResult clone_node(service::Daemon& drive, OpenFiles& opens, const wire::Request& request) {
  if (request.body.size() < 16) return failed("short body");
  wire::Body in(request.body);
  uint64_t source = in.u64().value();
  uint64_t folder = in.u64().value();
  auto name = in.str();
  if (!name.ok()) return failed(name.error());
  if (auto checked = check_name(*name); !checked.ok()) return failed(checked.error());
  auto owed = owed_under(drive, opens, static_cast<int64_t>(source));
  // Two layers are unpacked here: the question itself can fail, or it can succeed and carry a
  // reason to refuse. Only an empty answer lets the copy go on.
  if (!owed.ok()) return failed(owed.error());
  if (*owed) return failed(**owed);
  // Held until the function returns, so the log line and the reply are made under the main lock as
  // well.
  Asked ix = main_of(drive);
  auto cloned = ix->clone_node(static_cast<int64_t>(source), static_cast<int64_t>(folder), *name);
  if (!cloned.ok()) return failed(cloned.error());
  // The index reports a missing source as an empty success, not as an error, so it needs its own
  // check before the double dereference below.
  if (!*cloned) return failed("item " + std::to_string(source) + " is not a live file or folder");
  const auto& [id, path] = **cloned;
  service::say("pelkos-daemon: " + drive.label + ": cloned item " + std::to_string(source) + " to " + path +
               " as item " + std::to_string(id) + ", metadata only");
  wire::Bytes out;
  wire::put_u64(out, static_cast<uint64_t>(id));
  wire::put_text(out, path);
  return out;
}

// Differs from clone_node in how it refuses: an owed save or an index error returns
// kCopyBytesStatus, which sends the client to copying bytes. A short body, or a failure of the
// owed question itself, is an ordinary failure.
wire::OpResult clone_onto(service::Daemon& drive, OpenFiles& opens, const wire::Request& request) {
  if (request.body.size() < 24) return failed("short body");
  wire::Body in(request.body);
  uint64_t source = in.u64().value();
  uint64_t target = in.u64().value();
  uint64_t generation = in.u64().value();
  auto owed = owed_under(drive, opens, static_cast<int64_t>(source));
  if (!owed.ok()) return failed(owed.error());
  if (*owed) return refused(kCopyBytesStatus, **owed);
  Asked ix = main_of(drive);
  auto landed = ix->clone_onto(static_cast<int64_t>(source), static_cast<int64_t>(target),
                               static_cast<int64_t>(generation));
  // Whatever error the index gives, its text travels with the fallback status, so the client still
  // has the reason.
  if (!landed.ok()) return refused(kCopyBytesStatus, landed.error().display());
  service::say("pelkos-daemon: " + drive.label + ": a copy of item " + std::to_string(source) + " landed on item " +
               std::to_string(target) + " as metadata; nothing read or uploaded");
  wire::Bytes out;
  // The reply is the single number the index returned for the landing, 8 bytes.
  wire::put_u64(out, static_cast<uint64_t>(*landed));
  return out;
}

wire::OpResult names_to_fix(service::Daemon& drive, const wire::Request&) {
  constexpr uint64_t kMostNames = 200;
  // Filled under the lock and encoded after it is released, so writing up the names does not hold
  // up other walks.
  std::pair<uint64_t, std::vector<winnames::NameToFix>> found;
  {
    Asked ix = walks_of(drive);
    auto asked = ix->names_to_fix(kMostNames);
    if (!asked.ok()) return failed(asked.error());
    found = std::move(asked).value();
  }
  wire::Bytes out;
  // This count comes from the index separately from the list and can differ from the number of
  // records, which follows as its own field. It is capped before the cast because 4294967296 would
  // otherwise be sent as 0.
  wire::put_u32(out, static_cast<uint32_t>(std::min<uint64_t>(found.first, UINT32_MAX)));
  wire::put_u32(out, static_cast<uint32_t>(found.second.size()));
  for (const winnames::NameToFix& n : found.second) {
    wire::put_u64(out, static_cast<uint64_t>(n.id));
    wire::put_u64(out, static_cast<uint64_t>(n.parent));
    wire::put_u8(out, n.dir ? 1 : 0);
    wire::put_text(out, n.name);
    wire::put_text(out, n.path);
  }
  return capped(std::move(out));
}

}  // namespace pelk::tree
