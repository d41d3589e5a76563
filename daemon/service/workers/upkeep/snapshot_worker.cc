/*
 * Decides when the drive's index is snapshotted to the object store, where the snapshot goes, and
 * how long to wait before looking again. snapshot_worker opens the index, clears up after an
 * interrupted snapshot, then naps and looks forever. Each look asks for a route first, then
 * compares the map's current version with the snapshotted one, and either takes a snapshot or, now
 * and then, confirms the last one. SnapshotSchedule holds the timing state and acts through Ops;
 * snapshot_ops binds those to the real index, cipher and stores. A route with an earlier store
 * lets a lineage that began under the drive's prefix continue under this Mac's workspace.
 */
#include "daemon/service/workers/upkeep/snapshot_worker.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "daemon/core/durability/snapshot/base.h"
#include "daemon/core/durability/snapshot/bookkeeping.h"
#include "daemon/core/durability/snapshot/confirm.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/scavenge.h"
#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/upkeep/worker_thread.h"
#include "platform/files.h"

namespace pelk::service {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kLeastGap = 300;         // never two snapshots closer than this
constexpr int64_t kLongestGap = 1800;      // a changing index waits no longer than this
constexpr int64_t kQuiet = 30;             // a quiet spell this long snapshots a dirty index
constexpr int64_t kLagVersions = 10'000;   // so much change snapshots at once
constexpr int64_t kConfirmEvery = 21'600;  // 6 hours

std::string tenths(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// Whole mebibytes, rounded down, so anything under 1,048,576 bytes shows as 0.
std::string megabytes(uint64_t bytes) { return std::to_string(bytes / 1'048'576); }

// The earlier HEAD's key when the route's own HEAD is absent and the earlier one ends at this
// index's lineage: the next take continues that lineage under the route's prefix. Nothing
// otherwise, a failed read included: the take then speaks for itself.
std::optional<std::string> continued_from_earlier(const SnapshotRoute& route, index::Index& index,
                                                  const cipher::Cipher& cipher) {
  // The checks that need no store come first, so a route without an earlier place, or an index
  // without a lineage, costs no HEAD read.
  if (!route.earlier_store || !route.earlier_prefix) return std::nullopt;
  auto descends = snapshot::lineage(index.conn());
  if (!descends.ok() || !*descends) return std::nullopt;
  auto here = snapshot::read_head(*route.store, route.prefix, cipher);
  // Any HEAD under the route's own prefix, or a failure to read it, rules out a move: only a
  // definite absence means that the lineage has not arrived there yet.
  if (!here.ok() || !std::holds_alternative<snapshot::Absent>(*here)) return std::nullopt;
  auto there = snapshot::read_head(*route.earlier_store, *route.earlier_prefix, cipher);
  if (!there.ok()) return std::nullopt;
  const auto* present = std::get_if<snapshot::Present>(&*there);
  if (!present) return std::nullopt;
  const snapshot::Generation& last = present->generations.back();
  // Number and digest must both match, since another history can have a generation with the same
  // number.
  if (last.generation != (*descends)->generation || last.digest != (*descends)->digest) return std::nullopt;
  return snapshot::head_key(*route.earlier_prefix, cipher);
}

}  // namespace

// Picks where snapshots go. A layout-2 drive uses this Mac's workspace and gets the drive's own
// prefix as its earlier place; other drives use the prefix of the live credential and have no
// earlier place. The error text is the reason that look() logs.
Result<SnapshotRoute, std::string> snapshot_route(const Daemon& drive) {
  if (!drive.live) return Err(std::string("this drive has no credential"));
  if (drive.layout) {
    std::optional<Leased> lease = drive.layout->get();
    // Either sign of layout 2 is enough. A drive pinned to it whose lease has not come yet
    // therefore gets an error below instead of falling through to the drive-wide route.
    const bool workspace = drive.layout->pinned_layout_2() || (lease && lease->storage_layout == uint64_t{2});
    if (workspace) {
      if (!lease || !lease->write_client || !lease->write_prefix) return Err(std::string(kNoWorkspaceForSnapshots));
      std::shared_ptr<LayoutSlot> slot = drive.layout;
      // The getter reads the slot whenever it is called, so it returns the client of the lease
      // held at that moment, or null if there is none. Its shared pointer keeps the slot alive as
      // long as the store.
      auto store = std::make_shared<lease::LiveStore>(drive.live, [slot]() -> lease::Client {
        std::optional<Leased> now = slot->get();
        return now ? now->write_client : nullptr;
      });
      return SnapshotRoute{std::move(store), *lease->write_prefix, std::make_shared<lease::LiveStore>(drive.live),
                           lease->prefix};
    }
  }
  lease::Current current = drive.live->client();
  if (auto* refused = std::get_if<std::string>(&current)) return Err(*refused);
  return SnapshotRoute{std::make_shared<lease::LiveStore>(drive.live), std::get<lease::Client>(current)->prefix(),
                       nullptr, std::nullopt};
}

SnapshotSchedule::SnapshotSchedule(std::string label, Ops ops, platform::NanosClock clock)
    : label_(std::move(label)), ops_(std::move(ops)), clock_(std::move(clock)), started_(clock_()) {}

// An interval under 30 seconds jumps to 60; after that it doubles and ends at 1800: 60, 120, 240,
// 480, 960, 1800. Capping at 900 before doubling is what sets that limit.
void SnapshotSchedule::back_off() {
  interval_ = interval_ < std::chrono::seconds(30) ? std::chrono::seconds(60)
                                                   : 2 * std::min(interval_, std::chrono::seconds(900));
}

// One look, returning the wait before the next. Failures to get a route or to take a snapshot
// lengthen the wait; a look that finds nothing due, or that takes a snapshot, resets it to kLook.
std::chrono::seconds SnapshotSchedule::look() {
  auto route = ops_.route();
  if (!route) {
    // Called before the message is built, because the message names the new interval.
    back_off();
    if (no_route_.news(without_figures(route.error()))) {
      say(label_ + ": INDEX BACKUP AT RISK: no credential to snapshot with: " + route.error() + "; retrying in " +
          std::to_string(interval_.count()) + "s");
    }
    return interval_;
  }
  no_route_.clear();
  auto versions = ops_.versions();
  if (!versions) {
    say(label_ + ": snapshot worker cannot read the map version: " + versions.error().display());
    // The interval stays as it was: a failed version read neither backs off nor resets an earlier
    // back-off.
    return interval_;
  }
  const int64_t now = clock_();
  // The quiet spell starts at the look that first sees a version, not at the change itself, and
  // each new version restarts it.
  if (!seen_version_ || *seen_version_ != versions->current) {
    seen_version_ = versions->current;
    changed_at_ = now;
  }
  const bool dirty = !versions->snapshotted || *versions->snapshotted != versions->current;
  // Without a snapshot the whole current version counts as lag. The clamp covers a snapshotted
  // version ahead of the current one, which is dirty but has no lag.
  const int64_t lag = !versions->snapshotted ? versions->current : std::max<int64_t>(0, versions->current - *versions->snapshotted);
  // Before this run's first snapshot the least gap counts as already served, so a dirty index can
  // be snapshotted as soon as it has been quiet for 30 seconds. The longest gap is then reached
  // 1500 seconds after the start.
  const int64_t since = last_snapshot_ ? (now - *last_snapshot_) / kSecond : (now - started_) / kSecond + kLeastGap;
  const int64_t quiet = (now - changed_at_) / kSecond;
  // The least gap holds whatever else is true. Past it, a dirty index with 400 seconds since the
  // last snapshot, a lag of 50 and 10 seconds of quiet still waits; at 30 seconds of quiet it is
  // due.
  const bool due = dirty && since >= kLeastGap && (since >= kLongestGap || lag >= kLagVersions || quiet >= kQuiet);

  if (!due) {
    if (!last_confirm_ || (now - *last_confirm_) / kSecond >= kConfirmEvery) {
      // Stamped before the call, so a confirmation that fails is also repeated only after 6 hours.
      // With no stamp yet, the first look that has nothing due confirms at once.
      last_confirm_ = now;
      auto confirmed = ops_.confirm(*route);
      if (!confirmed) say(label_ + ": INDEX BACKUP AT RISK: " + confirmed.error().text());
    }
    interval_ = kLook;
    return interval_;
  }

  auto taken = ops_.take(*route);
  const int64_t done = clock_();
  if (!taken) {
    // last_snapshot_ is left alone, so the time since the last good snapshot keeps growing across
    // retries.
    back_off();
    if (take_failed_.news(without_figures(taken.error().text()))) {
      say(label_ + ": index snapshot failed: " + taken.error().text() +
          "; the backend's copy of the map is behind this Mac's; retrying in " + std::to_string(interval_.count()) +
          "s");
    }
    return interval_;
  }
  take_failed_.clear();
  // Both stamps use the time before the take, so the gap runs from start to start. A successful
  // take also counts as a confirmation and puts the next one off by 6 hours.
  last_snapshot_ = now;
  last_confirm_ = now;
  for (const std::string& warning : taken->notes) say(label_ + ": index snapshot WARNING: " + warning);
  const double copy_seconds = std::chrono::duration<double>(taken->copy_time).count();
  const double total_seconds = static_cast<double>(done - now) / 1e9;
  say(label_ + ": index snapshot generation " + std::to_string(taken->generation) + " uploaded: " +
      megabytes(taken->copied) + " MB copied in " + tenths(copy_seconds) + "s, " + megabytes(taken->sealed) +
      " MB sealed, " + tenths(total_seconds) + "s in all; pruned " + std::to_string(taken->pruned) +
      (taken->prune_error ? "; pruning stopped at " + *taken->prune_error : ""));
  interval_ = kLook;
  return interval_;
}

// The returned functions refer to the drive, the index and the cipher, which must outlive them;
// the index path and the options are copied.
SnapshotSchedule::Ops snapshot_ops(const Daemon& drive, index::Index& index, const cipher::Cipher& cipher,
                                   snapshot::TakeOptions options) {
  const std::string index_path = platform::join(drive.root, "index.sqlite");
  return SnapshotSchedule::Ops{
      .route = [&drive] { return snapshot_route(drive); },
      .versions = [&index] { return index.map_versions(); },
      .take =
          [index_path, &index, &cipher, options](const SnapshotRoute& route) {
            const uint64_t at = static_cast<uint64_t>(std::max<int64_t>(0, platform::wall_millis() / 1000));
            // Asked before the take, because it looks for a missing HEAD under the route's prefix
            // and a finished take would change that answer.
            std::optional<std::string> earlier = continued_from_earlier(route, index, cipher);
            auto taken = snapshot::take(index_path, cipher, *route.store, route.prefix, at, options);
            // Only the note about lost history for the generation just below is replaced: a take
            // that yields generation 8 is matched against the note for 7. Other notes stay as they
            // are, and generation 1 has nothing before it.
            if (taken && earlier && taken->generation > 1) {
              const uint64_t below = taken->generation - 1;
              for (std::string& note : taken->notes) {
                if (note != snapshot::history_lost_note(below)) continue;
                note = "this Mac's index snapshots now go to its own workspace: generation " +
                       std::to_string(taken->generation) + " continues this index's lineage from generation " +
                       std::to_string(below) + ", whose HEAD stays at " + *earlier + " for a restore to find";
              }
            }
            return taken;
          },
      .confirm = [index_path, &cipher](const SnapshotRoute& route) {
        auto confirmed = snapshot::confirm(index_path, cipher, *route.store, route.prefix);
        if (confirmed.ok() || !route.earlier_store || !route.earlier_prefix ||
            confirmed.error().kind() != snapshot::SnapshotError::Kind::Diverged)
          return confirmed;
        // Diverged for want of a HEAD here: the lineage may not have moved here yet.
        auto head = snapshot::read_head(*route.store, route.prefix, cipher);
        if (!head.ok() || !std::holds_alternative<snapshot::Absent>(*head)) return confirmed;
        // Checks against the earlier place, where the lineage still ends until the first take
        // under the new prefix.
        return snapshot::confirm(index_path, cipher, *route.earlier_store, *route.earlier_prefix);
      },
  };
}

void snapshot_worker(const std::shared_ptr<Daemon>& drive, const RetryNap& nap) {
  const std::string index_path = platform::join(drive->root, "index.sqlite");
  std::optional<index::Index> index =
      open_index_with(drive->root, drive->label, "snapshot worker", "the map exists only on this Mac", OpenRetry{});
  if (!index) return;
  // Done before the first take, so whatever it finds was not left by this worker's own snapshots.
  // A failure is logged and the worker carries on.
  auto scavenged = snapshot::scavenge(index_path);
  if (!scavenged) {
    say(drive->label + ": could not check for plaintext left by an interrupted snapshot: " + scavenged.error().text());
  } else {
    for (const std::string& line : *scavenged) say(drive->label + ": " + line);
  }
  // The cipher and the index live in this frame, which the endless loop never leaves, so the
  // references held by the schedule's functions stay valid.
  const cipher::Cipher cipher(drive->key);
  SnapshotSchedule schedule(drive->label, snapshot_ops(*drive, *index, cipher), platform::monotonic_nanos);
  for (;;) {
    // The interval is read afresh each round, so a back-off set by the last look applies to this
    // nap.
    nap(schedule.interval());
    run_step(drive->label, "snapshot", [&] { schedule.look(); });
  }
}

}  // namespace pelk::service
