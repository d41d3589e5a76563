/*
 * Collects each serving drive's transfer entries and warm set, and turns them into flagged rows. A
 * stopped pin first gets a reason from reachability alone; when reasons are asked for and the
 * drive has both a cache and a sweep, StopReasons replaces it. Encoding comes last: the count, the
 * records, then on request one stop byte per record in the same order. An error from any drive
 * fails the whole reply rather than leaving that drive out.
 */
#include "daemon/service/serve/status/transfers.h"

#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "daemon/core/index/index.h"
#include "daemon/service/read/pins/pin_room.h"
#include "daemon/service/read/readiness/stop_reasons.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::status {
namespace {

// A folder gets its own bit and nothing else; for a file the bits add up independently. A pinned
// file whose state is KeptOffline gives 0x04 | 0x08 = 0x0C, while an unpinned one that is
// OnThisMac gives 0x08.
uint8_t flags_of(const index::FileEntry& e, const std::set<int64_t>& warming) {
  if (e.dir) return kXferFolder;
  uint8_t flags = 0;
  index::PinState pin = e.pin_state();
  if (e.pinned) flags |= kXferPinned;
  if (std::holds_alternative<index::PinState::KeptOffline>(pin.what) ||
      std::holds_alternative<index::PinState::OnThisMac>(pin.what)) {
    flags |= kXferAllHere;
  }
  if (e.owed_bytes > 0) flags |= kXferOwed;
  if (std::holds_alternative<index::PinState::Failed>(pin.what)) flags |= kXferPinFailed;
  if (warming.count(e.id)) flags |= kXferWarming;
  if (e.uploading_elsewhere) flags |= kXferElsewhere;
  return flags;
}

// Which way out a stopped pin has, by what the drive's reachability says. When the stop reasons are
// asked for, a drive's stopped pins are then weighed against its readiness and room.
uint8_t stop_reason(reach::ReachState state) {
  switch (state) {
    case reach::ReachState::Unconfigured:
    case reach::ReachState::Denied:
      return 2;
    case reach::ReachState::Unknown:
    case reach::ReachState::Online:
    case reach::ReachState::Unreachable:
      return 1;
  }
  // Reached only by a value the cases do not name. Leaving out a default lets the compiler warn
  // about an unhandled enumerator.
  return 1;
}

// Negative values become 0, since a plain cast would send -1 as 18446744073709551615.
uint64_t unsigned_of(int64_t v) { return v < 0 ? 0 : static_cast<uint64_t>(v); }

}  // namespace

std::vector<TransferRow> transfer_rows(const std::string& label, const std::vector<index::FileEntry>& entries,
                                       const std::set<int64_t>& warming, reach::ReachState state) {
  std::vector<TransferRow> rows;
  for (const index::FileEntry& e : entries) {
    if (e.dir) continue;
    TransferRow row;
    row.record = {label, unsigned_of(e.id), unsigned_of(e.size), unsigned_of(e.local_bytes), unsigned_of(e.owed_bytes),
                  flags_of(e, warming), e.path};
    if (row.record.flags & kXferPinFailed) row.stop = stop_reason(state);
    rows.push_back(std::move(row));
  }
  return rows;
}

wire::OpResult transfers(Fleet& fleet, const wire::Request& request) {
  // Only a body of exactly one byte with the value 1 counts; an empty, longer or different body
  // gets the plain reply, not an error.
  const bool reasons = request.body.size() == 1 && request.body[0] == 1;
  std::vector<TransferRow> rows;
  for (size_t i = 0; i < fleet.size(); ++i) {
    auto serving = fleet.slot(i)->serving();
    if (!serving.ok()) continue;
    Daemon& drive = **serving;
    std::set<int64_t> warming;
    {
      std::lock_guard<std::mutex> lock(drive.warming.lock);
      // Copied out so that this lock is released before the index lock is taken.
      warming = drive.warming.value;
    }
    std::vector<index::FileEntry> entries;
    if (drive.index) {
      std::lock_guard<std::mutex> lock(*drive.index_lock);
      auto listed = drive.index->transfers();
      if (!listed.ok()) return Err(wire::OpError(wire::Sentence{listed.error().display()}));
      entries = std::move(*listed);
    }
    // A file being freed up with nothing owed is on its way out of this Mac, not a transfer.
    std::erase_if(entries, [&](const index::FileEntry& e) { return e.owed_bytes == 0 && pins::freed_up(drive, e.id); });
    // A drive without a reach object counts as Unconfigured, so its stopped pins start with reason
    // 2.
    reach::ReachState state = drive.reach ? drive.reach->state().state : reach::ReachState::Unconfigured;
    std::vector<TransferRow> mine = transfer_rows(drive.label, entries, warming, state);
    if (reasons && drive.cache && drive.sweep) {
      std::map<uint64_t, std::string> failures;
      for (const index::FileEntry& e : entries) {
        // Keyed by the same clamped id that the rows carry, so each stopped row finds its own
        // failure text below.
        if (e.pin_failure) failures[unsigned_of(e.id)] = *e.pin_failure;
      }
      readiness::StopReasons stops(drive, state);
      for (TransferRow& row : mine) {
        if (!(row.record.flags & kXferPinFailed)) continue;
        auto stop = stops.of(static_cast<int64_t>(row.record.id), failures[row.record.id]);
        if (!stop.ok()) return Err(wire::OpError(wire::Sentence{stop.error()}));
        row.stop = *stop;
      }
    }
    rows.insert(rows.end(), mine.begin(), mine.end());
  }
  wire::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const TransferRow& row : rows) wire::put_transfer(out, row.record);
  if (reasons) {
    for (const TransferRow& row : rows) wire::put_u8(out, row.stop);
  }
  return out;
}

}  // namespace pelk::service::status
