/*
 * Decodes the bodies of operations 21, 22 and 23, puts them and operation 62 to the drive's
 * open-file registry, and encodes the replies. Reports go in through open_report, which wakes the
 * presence worker when holds changed; the three questions read the same registry back at the
 * caller's now, after silent sessions have dropped out. The registry does no locking of its own,
 * so each handler takes drive.opens.lock around its calls. A reply's version must be read after
 * that expiry, which can raise it.
 */
#include "daemon/service/write/opens/open_reports.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "daemon/core/durability/ops/failure_class.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::opens {
namespace {

// u64 file, u8 mode and u64 since: 8 + 1 + 8 bytes, the layout put_hold writes as well.
constexpr size_t kEntryBytes = 17;
constexpr size_t kActivityBytes = 12;

wire::OpResult sentence(std::string text, ops::FailureClass failure_class = ops::FailureClass::Unclassified) {
  return Err(wire::OpError(wire::Sentence{std::move(text), failure_class}));
}

void put_hold(wire::Bytes& out, uint64_t id, const Hold& hold) {
  wire::put_u64(out, id);
  wire::put_u8(out, hold.mode);
  wire::put_u64(out, hold.since);
}

// The one id a question names; a body too short for it is "short body".
Result<uint64_t, std::string> asked_id(const wire::Request& request) {
  wire::Body body(request.body);
  auto id = body.u64();
  if (!id.ok()) return Err(id.error().text);
  return *id;
}

}  // namespace

wire::OpResult open_report(Daemon& drive, const wire::Request& request, Clock::time_point now) {
  wire::Body body(request.body);
  if (body.left() < 12) return sentence("short body");
  const uint64_t session = body.u64().value();
  const uint32_t n = body.u32().value();
  // Dividing rounds down, so an entry cut short doesn't count: 33 bytes left for 2 entries give 1,
  // and 1 < 2 is refused. It also bounds n before n sizes anything.
  if (body.left() / kEntryBytes < n) {
    return sentence("open report from session " + session_name(session) + " claims " + std::to_string(n) +
                    " files and carries fewer");
  }
  // The entries stay in the frame until the registry looks at them: a report the cap refuses is
  // never copied out of it.
  const std::span<const uint8_t> listed = request.body.subspan(body.position(), size_t{n} * kEntryBytes);
  // Each index decodes its 17 bytes anew, and the registry may walk the list up to three times.
  // The span points into the request's body, which must stay alive through this call.
  const ReportedHolds entries(n, [listed](size_t i) {
    wire::Body entry(listed.subspan(i * kEntryBytes, kEntryBytes));
    FileHold e;
    e.file = entry.u64().value();
    e.hold.mode = entry.u8().value();
    e.hold.since = entry.u64().value();
    return e;
  });
  wire::Body after(request.body.subspan(body.position() + listed.size()));
  std::optional<Activity> busy;
  if (after.left() >= kActivityBytes) {
    Activity a;
    a.in_flight = after.u32().value();
    a.idle_ms = after.u64().value();
    busy = a;
  }

  std::lock_guard hold(drive.opens.lock);
  auto changed = drive.opens.value.report(session, request.connection, entries, now);
  if (!changed.ok()) return sentence(std::move(changed).error());
  if (*changed) drive.presence_nudge.store(true, std::memory_order_release);
  // Comes after report(), which erases a session left with neither files nor activity; this call
  // then makes it again. The lock held across both keeps the place report() found for it under the
  // caps.
  if (busy) drive.opens.value.report_activity(session, request.connection, busy->in_flight, busy->idle_ms, now);
  // The flag is stored before the ring, so a worker woken by the bell finds it set.
  if (*changed) drive.bell.ring();
  return wire::Bytes{};
}

wire::OpResult in_use(Daemon& drive, const wire::Request& request, Clock::time_point now) {
  auto file = asked_id(request);
  if (!file.ok()) return sentence(std::move(file).error());
  std::lock_guard hold(drive.opens.lock);
  std::vector<SessionHold> holders = drive.opens.value.holders(*file, now);
  wire::Bytes out;
  wire::put_u64(out, drive.opens.value.version());
  wire::put_u32(out, static_cast<uint32_t>(holders.size()));
  for (const SessionHold& h : holders) put_hold(out, h.session, h.hold);
  return out;
}

wire::OpResult in_use_children(Daemon& drive, const wire::Request& request, Clock::time_point now) {
  auto folder = asked_id(request);
  if (!folder.ok()) return sentence(std::move(folder).error());
  std::vector<int64_t> children;
  {
    std::lock_guard hold(*drive.index_lock);
    auto listed = drive.index->children(static_cast<int64_t>(*folder));
    if (!listed.ok()) return sentence(listed.error().display(), ops::FailureClass::of_index(listed.error()));
    children.reserve(listed->size());
    for (const index::FileEntry& child : *listed) children.push_back(child.id);
  }
  std::lock_guard hold(drive.opens.lock);
  Opens& opens = drive.opens.value;
  // Expire before the version is written, so the version is the one the entries were read at.
  opens.expire(now);
  // The count goes ahead of the entries but is known only after the loop, so the entries collect
  // in a buffer of their own.
  wire::Bytes entries;
  uint32_t n = 0;
  for (int64_t child : children) {
    std::vector<SessionHold> holders = opens.holders(static_cast<uint64_t>(child), now);
    if (holders.empty()) continue;
    Hold merged = holders.front().hold;
    for (const SessionHold& h : holders) {
      // Modes 0x01 since 40 and 0x40 since 90 merge into 0x41 since 40.
      merged.mode |= h.hold.mode;
      merged.since = std::min(merged.since, h.hold.since);
    }
    put_hold(entries, static_cast<uint64_t>(child), merged);
    ++n;
  }
  wire::Bytes out;
  wire::put_u64(out, opens.version());
  wire::put_u32(out, n);
  out.insert(out.end(), entries.begin(), entries.end());
  return out;
}

wire::OpResult activity(Daemon& drive, Clock::time_point now) {
  std::lock_guard hold(drive.opens.lock);
  std::optional<Activity> busy = drive.opens.value.activity(now);
  std::vector<FileHold> writing = drive.opens.value.writing(now);
  wire::Bytes out;
  // With nothing known the numbers still go out, as zeros, so the file list starts at the same
  // offset either way.
  wire::put_u8(out, busy ? 1 : 0);
  wire::put_u32(out, busy ? busy->in_flight : 0);
  wire::put_u64(out, busy ? busy->idle_ms : 0);
  wire::put_u32(out, static_cast<uint32_t>(writing.size()));
  for (const FileHold& f : writing) put_hold(out, f.file, f.hold);
  return out;
}

void end_sessions(Daemon& drive, uint64_t connection, const std::vector<uint64_t>& sessions, Clock::time_point now) {
  std::lock_guard hold(drive.opens.lock);
  // One lock covers the whole list, so no question sees some of these sessions ended and others
  // not yet.
  for (uint64_t session : sessions) drive.opens.value.end(session, connection, now);
}

}  // namespace pelk::service::opens
