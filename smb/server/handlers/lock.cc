#include "smb/server/handlers/lock.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "smb/protocol/messages/lock.h"
#include "smb/protocol/messages/small_bodies.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace {

struct Asked {
  bool unlock = false;
  // In order, up to the first element that does not belong in the request.
  std::vector<ByteRange> ranges;
  // Such an element came after them.
  bool stray = false;
};

// What the elements ask for: the first says whether the request unlocks; then each is exactly
// UNLOCK, or exactly one of SHARED and EXCLUSIVE (with FAIL_IMMEDIATELY or not).
Asked asked_of(const LockRequest& req) {
  Asked asked;
  asked.unlock = (req.locks.front().flags & kLockFlagUnlock) != 0;
  for (const LockElement& l : req.locks) {
    const uint32_t kind = l.flags & ~kLockFlagFailImmediately;
    if (asked.unlock ? l.flags != kLockFlagUnlock : kind != kLockFlagShared && kind != kLockFlagExclusive) {
      asked.stray = true;
      break;
    }
    asked.ranges.push_back(ByteRange{l.offset, l.length, kind == kLockFlagExclusive});
  }
  return asked;
}

// A request that could wait names one range; with several, each must ask to fail at once.
bool waits_on_several(const LockRequest& req) {
  return req.locks.size() > 1 && std::any_of(req.locks.begin(), req.locks.end(), [](const LockElement& l) {
           return (l.flags & kLockFlagFailImmediately) == 0;
         });
}

// A range's last byte lies within the 64-bit offsets.
bool within_offsets(const ByteRange& r) {
  return r.length == 0 || r.length - 1 <= std::numeric_limits<uint64_t>::max() - r.offset;
}

uint32_t status_of(RangeRefusal refusal) {
  return refusal == RangeRefusal::Conflict ? STATUS_LOCK_NOT_GRANTED : STATUS_RANGE_NOT_LOCKED;
}

}  // namespace

asio::awaitable<HandlerResponse> handle_lock(RequestContext& ctx, const Smb2Header& header,
                                             std::span<const uint8_t> request) {
  auto req = LockRequest::parse(request_body(request));
  if (!req.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  auto tree = co_await lookup_session_tree(*ctx.conn, header);
  if (!tree.ok()) co_return HandlerResponse::err(tree.error());
  SharedOpen open = co_await lookup_open(*tree, req->file_id);
  if (!open) co_return HandlerResponse::err(STATUS_FILE_CLOSED);
  const Asked asked = asked_of(*req);
  // A lock request is refused whole; the unlocks before a stray element stand, as clients expect.
  if (!asked.unlock && (asked.stray || waits_on_several(*req))) {
    co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  }
  for (const ByteRange& r : asked.ranges) {
    if (!within_offsets(r)) co_return HandlerResponse::err(STATUS_INVALID_LOCK_RANGE);
  }

  Result<void, RangeRefusal> done;
  {
    auto held = co_await open->read();
    if (!held->handle) co_return HandlerResponse::err(STATUS_FILE_CLOSED);
    const LockedFile file = locked_file((*tree)->unguarded(), *held, held->handle->identity());
    const RangeOwner owner{ctx.conn, open};
    ByteRangeLocks& table = ctx.state->byte_ranges;
    done = asked.unlock ? table.unlock(file, owner, asked.ranges) : table.lock(file, owner, asked.ranges);
  }
  if (!done.ok()) co_return HandlerResponse::err(status_of(done.error()));
  if (asked.stray) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);

  HandlerResponse r;
  (void)LockResponse{}.write_to(r.body);
  co_return r;
}

}  // namespace pelk::smb
