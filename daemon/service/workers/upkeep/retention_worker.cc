/*
 * Runs the expiry of retained items once a minute and turns each report into log lines and an
 * update of the drive's retention record. retention_worker opens the index, logs the start line
 * and then alternates between a nap and RetentionCycle::run. The cycle reaches the index only
 * through its Expire function and time only through its two clocks: the monotonic one decides when
 * a run is full, the wall clock dates the expiry and the record.
 */
#include "daemon/service/workers/upkeep/retention_worker.h"

#include <algorithm>
#include <limits>

#include "daemon/core/index/index.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/upkeep/worker_thread.h"

namespace pelk::service {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
// 2^40 bytes shifted right by 30 gives "1024".
const std::string kBudgetGb = std::to_string(kRetentionBudget >> 30);

}  // namespace

// The division drops part days: 2,592,000 seconds reads as 30 days, 86,399 as 0.
std::string retaining_line(uint64_t window_secs) {
  return "retaining deleted and replaced generations for " + std::to_string(window_secs / 86'400) +
         " days (PELKOS_RETAIN_DAYS to change it), up to " + kBudgetGb + " GB";
}

RetentionCycle::RetentionCycle(std::string label, Expire expire, Guarded<Daemon::RetentionPass>& record,
                               platform::NanosClock clock, std::function<int64_t()> wall)
    : label_(std::move(label)),
      expire_(std::move(expire)),
      record_(record),
      clock_(std::move(clock)),
      wall_(std::move(wall)) {}

void RetentionCycle::run() {
  const int64_t now = clock_();
  const bool full = !last_full_ || now - *last_full_ >= kFullEvery.count() * kSecond;
  // Stamped before the expiry runs, so a full run that fails also counts and the next full one is
  // due 600 seconds later.
  if (full) last_full_ = now;
  const int64_t now_secs = std::max<int64_t>(0, wall_()) / 1000;
  auto ran = expire_(now_secs, full ? std::optional<uint64_t>(kRetentionBudget) : std::nullopt);
  if (!ran) {
    say(label_ + ": cannot release retained items: " + ran.error().display());
    // Leaving here keeps the record at the last successful run.
    return;
  }
  const retain::Expiry& report = *ran;
  if (!report.expired.empty()) {
    say(label_ + ": released " + std::to_string(report.expired.size()) + " retained item(s) at the end of their window");
  }
  if (!report.autosave_generations.empty()) {
    say(label_ + ": coalesced " + std::to_string(report.autosave_generations.size()) +
        " autosave generation(s) older than a day to one per hour, first " + report.autosave_generations.front());
  }
  if (!report.application_caches.empty()) {
    say(label_ + ": dropped " + std::to_string(report.application_caches.size()) +
        " generation(s) of app cache files, which are not versions, first " + report.application_caches.front());
  }
  if (report.size_check && report.size_check->over) {
    say(label_ + ": RETENTION OVER BUDGET by " + std::to_string(report.size_check->excess / 1'048'576) + " MB of " +
        kBudgetGb + " GB; nothing is released before its window, so the drive holds (and bills) the overage");
  }
  // A held item can stay held for many runs, so naming it only on full runs keeps it from being
  // logged every minute.
  if (full) {
    for (const retain::HeldItem& kept : report.held) {
      say(label_ + ": kept retained " + kept.path + " past its window or the budget: " + kept.reason);
    }
  }
  constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
  std::lock_guard hold(record_.lock);
  // The sum is made in 64 bits and then capped, so a count of 4,294,967,294 plus 3 stays at
  // 4,294,967,295 instead of wrapping to 1.
  record_.value.released =
      static_cast<uint32_t>(std::min<uint64_t>(kMost, uint64_t{record_.value.released} + report.expired.size()));
  // The wall clock is read again here, so the record holds the end of the run rather than its
  // start.
  record_.value.last_ms = static_cast<uint64_t>(std::max<int64_t>(0, wall_()));
}

void retention_worker(const std::shared_ptr<Daemon>& drive, const RetryNap& nap) {
  std::optional<index::Index> index =
      open_index_with(drive->root, drive->label, "retention worker", "retained items will not expire", OpenRetry{});
  if (!index) return;
  say(drive->label + ": " + retaining_line(retain::retain_window_secs()));
  RetentionCycle cycle(
      drive->label,
      [&index](int64_t now_secs, std::optional<uint64_t> limit) { return index->expire_retained(now_secs, limit); },
      drive->retention_last, platform::monotonic_nanos, platform::wall_millis);
  for (;;) {
    // The nap comes first, so the first run, which is a full one, happens a minute after the
    // start.
    nap(RetentionCycle::kCycle);
    run_step(drive->label, "retention", [&] { cycle.run(); });
  }
}

}  // namespace pelk::service
