/*
 * Answers four status polls by taking the serving drives, reading each one's records under their
 * locks and encoding the values into one byte reply. The drive list and the reachability reply are
 * laid out section by section rather than drive by drive, so their rows are gathered first and
 * each section repeats the same drive order under one leading count. An absent index or cache, or
 * an index read that fails, becomes zeros and empty texts instead of failing the whole reply. The
 * unpublished count is kept on the drive between polls, under its index lock.
 */
#include "daemon/service/serve/status/fleet_status.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/change_stamp.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::status {
namespace {

// Sent as the age when no open has been refused; 0 would read as a refusal less than a second ago.
constexpr uint64_t kNever = 0xFFFFFFFFFFFFFFFFull;

// The shared pointers keep each drive alive until the caller is done, even if its slot lets go
// meanwhile. Slots that do not serve are skipped, so a position in the result is not a slot
// number.
std::vector<std::shared_ptr<Daemon>> serving(Fleet& fleet) {
  std::vector<std::shared_ptr<Daemon>> out;
  for (size_t i = 0; i < fleet.size(); ++i) {
    auto drive = fleet.slot(i)->serving();
    if (drive.ok()) out.push_back(*drive);
  }
  return out;
}

// Rounds down, so 59.9 s gives 59. A negative span, as from a record stamped after now was taken,
// gives 0 instead of wrapping to a huge unsigned number.
uint64_t seconds(Clock::duration d) {
  return d.count() <= 0 ? 0 : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

// Copies the record out, so the lock is free again before the caller compares times or builds
// texts from it.
std::optional<Daemon::Silence> live(const Guarded<std::optional<Daemon::Silence>>& record) {
  std::lock_guard<std::mutex> lock(record.lock);
  return record.value;
}

struct DrivesRow {
  std::pair<uint64_t, uint64_t> journal{0, 0};
  uint64_t conflicts = 0;
  std::string latest_original;
  std::string latest_copy;
  uint8_t disk = 0;
  std::string disk_path;
};

// The index lock ends with its block, before the cache lock is taken, so the two are not held
// together here. The journal and conflict reads fail independently: losing one still leaves the
// other in the row.
DrivesRow drives_row(Daemon& drive) {
  DrivesRow row;
  if (drive.index) {
    std::lock_guard<std::mutex> lock(*drive.index_lock);
    auto anchor = drive.index->journal_anchor();
    if (anchor.ok()) {
      row.journal = *anchor;
    } else {
      say("pelkos-daemon: " + drive.label +
          ": cannot read the change journal, so the app cannot tell the File Provider anything moved: " +
          anchor.error().display());
    }
    auto stats = drive.index->conflict_stats();
    if (stats.ok()) {
      row.conflicts = stats->count;
      row.latest_original = stats->latest_original;
      row.latest_copy = stats->latest_copy;
    } else {
      say("pelkos-daemon: " + drive.label +
          ": cannot read conflict-copy stats, so the app cannot say a save was kept beside another Mac's: " +
          stats.error().display());
    }
  }
  if (drive.cache) {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    uint8_t pressure = drive.cache->disk_pressure();
    if (pressure != 0) {
      // The reply knows three levels: 0 for none, 1 as reported, and 2 for whatever else is
      // nonzero, so a report of 5 is sent as 2.
      row.disk = pressure == 1 ? 1 : 2;
      row.disk_path = std::filesystem::path(drive.cache->index_path()).parent_path().string();
    }
  }
  return row;
}

// The drive's saves not yet published, counted again only when its index moved since the last
// count; 0 for a drive without an index and while the count fails.
uint64_t saves_unpublished(Daemon& drive) {
  if (!drive.index) return 0;
  std::lock_guard<std::mutex> lock(*drive.index_lock);
  Daemon::UnpublishedCount& kept = drive.unpublished;
  // Read before the count, so a change landing between the two leaves an older stamp beside the
  // count and the next poll counts again.
  auto stamp = index::change_stamp(*drive.index);
  if (stamp.ok() && kept.at && *kept.at == *stamp) return kept.saves;
  auto counted = drive.index->saves_unpublished();
  if (!counted.ok()) {
    const std::string failure = counted.error().display();
    // A failure that repeats with the same text is logged once, not on every poll. A successful
    // count empties the kept text, so the same failure is logged anew if it returns later.
    if (failure != kept.failure) {
      say("pelkos-daemon: " + drive.label +
          ": cannot count the saves not yet published, so the app cannot say how many wait to reach other Macs: " +
          failure);
    }
    kept = Daemon::UnpublishedCount{std::nullopt, 0, failure};
    return 0;
  }
  // Without a stamp the count is still answered, but nothing is kept that a later poll could
  // match, so that poll counts again.
  kept = Daemon::UnpublishedCount{stamp.ok() ? std::optional<index::ChangeStamp>(*stamp) : std::nullopt, *counted, ""};
  return *counted;
}

}  // namespace

wire::OpResult drives(Fleet& fleet) {
  std::vector<std::shared_ptr<Daemon>> listed;
  for (auto& drive : serving(fleet)) {
    if (!drive->converging.load(std::memory_order_acquire)) listed.push_back(drive);
  }
  // Labels and rows share the index order of listed; the sections below pair them by position
  // alone.
  std::vector<std::string> labels;
  std::vector<DrivesRow> rows;
  for (auto& drive : listed) {
    labels.push_back(drive->label_now());
    rows.push_back(drives_row(*drive));
  }
  wire::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(listed.size()));
  for (size_t i = 0; i < listed.size(); ++i) {
    wire::put_text(out, listed[i]->id);
    wire::put_text(out, labels[i]);
    wire::put_text(out, listed[i]->rebuilt.value_or(""));
  }
  for (const DrivesRow& row : rows) {
    wire::put_u64(out, row.journal.first);
    wire::put_u64(out, row.journal.second);
  }
  for (const DrivesRow& row : rows) {
    wire::put_u64(out, row.conflicts);
    wire::put_text(out, row.latest_original);
    wire::put_text(out, row.latest_copy);
  }
  for (const DrivesRow& row : rows) {
    wire::put_u8(out, row.disk);
    wire::put_text(out, row.disk_path);
  }
  return out;
}

wire::OpResult reach(Fleet& fleet, const wire::Request& request, Clock::time_point now) {
  std::vector<std::shared_ptr<Daemon>> drives = serving(fleet);
  if (!request.body.empty() && (request.body[0] & 0x01) != 0) {
    for (auto& drive : drives) {
      // The flag is set before the bell rings, so a worker woken by the bell finds the request.
      // The states below are read without waiting for the outcome, which may only show in a later
      // poll.
      drive->recheck_asked.store(true, std::memory_order_release);
      drive->bell.ring();
    }
  }
  struct Row {
    uint8_t state = 0;
    uint64_t seconds = 0;
    std::string reason;
    uint64_t stale_seconds = 0;
    std::string stale_reason;
    uint8_t refusal = 0;
    uint64_t unpublished = 0;
  };
  std::vector<Row> rows;
  for (auto& drive : drives) {
    Row row;
    reach::ReachView view;
    view.state = reach::ReachState::Unconfigured;
    if (drive->reach) view = drive->reach->state(now);
    std::optional<Daemon::Silence> deferral = live(drive->publish_deferral);
    // Only these two states can be overridden by a silent authority. A drive already denied,
    // unreachable or unconfigured keeps its own state and reason.
    bool answering = view.state == reach::ReachState::Unknown || view.state == reach::ReachState::Online;
    if (deferral && answering && now - deferral->since >= kAuthoritySilence) {
      row.state = static_cast<uint8_t>(reach::ReachState::Unreachable);
      row.seconds = seconds(now - deferral->since);
      row.reason = "the publication authority is not answering, so saves are not reaching other Macs: " + deferral->reason;
    } else {
      row.state = static_cast<uint8_t>(view.state);
      row.seconds = seconds(view.age);
      row.reason = view.message.value_or("");
      if (view.state == reach::ReachState::Denied) row.refusal = view.code.value_or(0);
    }
    // Reported beside the state without changing it, so a drive can be online and stale at once.
    if (std::optional<Daemon::Silence> stale = live(drive->authority_stale)) {
      row.stale_seconds = seconds(now - stale->since);
      row.stale_reason = stale->reason;
    }
    row.unpublished = saves_unpublished(*drive);
    rows.push_back(std::move(row));
  }
  // The app looks a drive's reachability up by the name operation 8 gives it, so a drive renamed
  // while the daemon runs is named here as it is called now, not as it was opened.
  wire::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(drives.size()));
  for (size_t i = 0; i < drives.size(); ++i) {
    wire::put_text(out, drives[i]->label_now());
    wire::put_u8(out, rows[i].state);
    wire::put_u64(out, rows[i].seconds);
    wire::put_text(out, rows[i].reason);
  }
  for (const Row& row : rows) {
    wire::put_u64(out, row.stale_seconds);
    wire::put_text(out, row.stale_reason);
  }
  for (const Row& row : rows) wire::put_u8(out, row.refusal);
  // Added after the refusal bytes, which an older app reads as the end of the reply.
  for (const Row& row : rows) wire::put_u64(out, row.unpublished);
  return out;
}

wire::OpResult refusals(Fleet& fleet, Clock::time_point now) {
  std::vector<std::shared_ptr<Daemon>> drives = serving(fleet);
  wire::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(drives.size()));
  for (auto& drive : drives) {
    // Named as operation 8 names it (see reach).
    const std::string label = drive->label_now();
    // Held while the tally is written, so total, distinct names and last refusal belong to the
    // same moment. The label is fetched before the lock is taken.
    std::lock_guard<std::mutex> lock(drive->refusals.lock);
    const Daemon::RefusalTally& tally = drive->refusals.value;
    wire::put_text(out, label);
    wire::put_u64(out, tally.total);
    wire::put_u32(out, static_cast<uint32_t>(tally.names.size()));
    wire::put_u64(out, tally.last ? seconds(now - *tally.last) : kNever);
    wire::put_text(out, tally.last_name);
  }
  return out;
}

wire::OpResult clear_progress(Fleet& fleet) {
  bool running = false;
  uint64_t freed_running = 0;
  uint64_t freed_last = 0;
  for (auto& drive : serving(fleet)) {
    std::lock_guard<std::mutex> lock(drive->runs.lock);
    // An entry in the list is what marks a clear as running, even while its counter is still 0.
    // The counters are atomics read as they stand, so the sum is a moving figure.
    for (const auto& count : drive->runs.value.running) {
      running = true;
      freed_running += count->load(std::memory_order_acquire);
    }
    freed_last += drive->runs.value.last_freed;
  }
  wire::Bytes out;
  wire::put_u8(out, running ? 1 : 0);
  // The two sums are not mixed: while one drive clears, the finished totals of the others are left
  // out.
  wire::put_u64(out, running ? freed_running : freed_last);
  return out;
}

}  // namespace pelk::service::status
