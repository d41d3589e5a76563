// The existence check of pinned block files: large files are sampled first so that a deleted
// block file is found early, suspect files are then walked first, and nothing is given back while
// no block file at all was found present (a store that is not this drive's would look empty).
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/verify/verify.h"

namespace pelk::verify {
namespace {

using readiness::Probe;

// Where a check of a resident block's file went.
void check_block(const cache::Loader& loader, const index::BlockRow& row, Probe& probe, bool& suspect) {
  // A located file sets present and ENOENT lists the row as missing; other errors change only the
  // count, since they do not show that the file is gone.
  ++probe.checks;
  auto located = loader.stores().locate(row.hash);
  if (located.ok()) {
    probe.present = true;
  } else if (located.error().code == ENOENT) {
    probe.missing.push_back(row);
    suspect = true;
  }
}

// Gives the missing blocks back to the fetch path; the files holding one that nothing can fetch
// again join the damaged set.
Result<void, std::string> settle_missing(service::Daemon& drive, std::vector<index::BlockRow> missing) {
  // A block sampled and then walked within one step is listed twice. Sorting by hash puts equal
  // hashes side by side, as std::unique needs, so settle gets each hash once.
  std::sort(missing.begin(), missing.end(),
            [](const index::BlockRow& a, const index::BlockRow& b) { return a.hash < b.hash; });
  missing.erase(std::unique(missing.begin(), missing.end(),
                            [](const index::BlockRow& a, const index::BlockRow& b) { return a.hash == b.hash; }),
                missing.end());
  std::vector<cache::Verification> outcomes;
  for (const index::BlockRow& row : missing) {
    outcomes.push_back({row.hash, row.len, cache::VerifyKind::Failed,
                        "pelkos-core: readiness: block file of item " + std::to_string(row.file_id) + " block " +
                            std::to_string(row.idx) + " is missing"});
  }
  std::optional<cache::SettleReport> report;
  {
    std::lock_guard<std::mutex> held(drive.cache->mu);
    // The true states that the store set has answered for this drive, which holds because the
    // caller comes here only once probe->present is set. The cache lock ends with this block, so
    // it is not held when the sweep lock is taken.
    auto settled = drive.cache->settle(outcomes, true);
    if (!settled.ok()) return Err(settled.error().text());
    report = std::move(settled).value();
  }
  if (!report) return {};
  {
    readiness::Sweep& sweep = readiness::sweep_of(drive);
    std::lock_guard<std::mutex> held(sweep.lock);
    for (const index::BlockRow& row : missing) {
      auto at = report->decisions.find(row.hash);
      if (at != report->decisions.end() && at->second == 2) sweep.damaged.insert(row.file_id);
    }
  }
  if (report->blocks_unclaimed > 0) {
    service::say("pelkos-daemon: " + drive.label + ": readiness probe: " + std::to_string(report->blocks_unclaimed) +
                 " pinned block(s), " + std::to_string(report->bytes_unclaimed >> 20) +
                 " MB, were deleted behind the index and are given back to the fetch path");
  }
  return {};
}

// Runs the checks of one step; the error of the index or the store set.
Result<bool, std::string> run_checks(service::Daemon& drive, Probe& probe, const cache::Loader& loader,
                                     const Now& now) {
  // The budget counts on from the checks of earlier steps and is tested between files and windows:
  // a first step that stands at 511 still checks a full window of 64 and ends at 575.
  const uint64_t budget = probe.checks + kProbeChecks;
  while (probe.checks < budget) {
    // Asked before each file or window, so a client's read soon stops the step; false sends the
    // probe back to the sweep with its positions.
    if (read_lately(drive, now())) return false;
    if (probe.sampled < probe.files.size()) {
      const int64_t file = probe.files[probe.sampled];
      uint32_t count = 0;
      {
        std::lock_guard<std::mutex> held(*drive.index_lock);
        auto counted = drive.index->block_count(file);
        if (!counted.ok()) return Err(counted.error().display());
        count = *counted;
      }
      bool suspect = false;
      if (count > kSampledAbove) {
        for (uint32_t i = 0; i < kSamples; ++i) {
          std::vector<index::BlockRow> rows;
          {
            std::lock_guard<std::mutex> held(*drive.index_lock);
            // The stride is rounded down: 300 blocks give 300 / 64 = 4, so blocks 0, 4 and on to
            // 252 are looked at, and those after 252 are left to the walk.
            auto read = drive.index->blocks_from(file, i * (count / kSamples), 1);
            if (!read.ok()) return Err(read.error().display());
            rows = std::move(read).value();
          }
          if (!rows.empty() && rows[0].resident) check_block(loader, rows[0], probe, suspect);
        }
      }
      if (suspect) probe.suspects.push_back(file);
      ++probe.sampled;
      if (probe.sampled == probe.files.size() && !probe.suspects.empty()) {
        const std::set<int64_t> suspects(probe.suspects.begin(), probe.suspects.end());
        // The walk starts only after the last file is sampled, so reordering here cannot make it
        // skip one. The order within both groups is kept: files 5, 6, 7, 8 with 7 suspect become
        // 7, 5, 6, 8.
        std::stable_partition(probe.files.begin(), probe.files.end(),
                              [&](int64_t id) { return suspects.count(id) > 0; });
        probe.suspects.clear();
      }
      continue;
    }
    if (probe.walked >= probe.files.size()) return true;
    std::vector<index::BlockRow> rows;
    {
      std::lock_guard<std::mutex> held(*drive.index_lock);
      auto read = drive.index->blocks_from(probe.files[probe.walked], probe.block, kWalkWindow);
      if (!read.ok()) return Err(read.error().display());
      rows = std::move(read).value();
    }
    bool suspect = false;
    for (const index::BlockRow& row : rows) {
      if (row.resident) check_block(loader, row, probe, suspect);
    }
    // A full window may have more rows behind it, so a file of exactly 64 blocks takes a second,
    // empty window before the walk moves on.
    if (rows.size() == kWalkWindow) {
      probe.block = rows.back().idx + 1;
    } else {
      probe.block = 0;
      ++probe.walked;
    }
  }
  return probe.walked >= probe.files.size();
}

}  // namespace

bool read_lately(service::Daemon& drive, Clock::time_point now) {
  std::lock_guard<std::mutex> held(drive.last_read.lock);
  return drive.last_read.value && now - *drive.last_read.value < std::chrono::seconds(2);
}

void probe_step(service::Daemon& drive, ProbeTimes& times, const Now& now) {
  const Clock::time_point start = now();
  auto set_due = [&] {
    const Clock::time_point end = now();
    // A step that runs from 0 to 50 ms is due again at 250 ms, so slow storage spreads the steps
    // further apart.
    times.due = end + 4 * (end - start);
  };
  if (read_lately(drive, start)) {
    set_due();
    return;
  }
  readiness::Sweep& sweep = readiness::sweep_of(drive);
  std::optional<Probe> probe;
  std::set<int64_t> damaged;
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    // The probe is moved out so that the step can run without the sweep lock.
    probe = std::move(sweep.probe);
    sweep.probe.reset();
    damaged = sweep.damaged;
  }
  std::optional<std::string> failure;
  if (!probe) {
    probe.emplace();
    std::lock_guard<std::mutex> held(*drive.index_lock);
    auto pinned = drive.index->pinned_items();
    if (!pinned.ok()) {
      failure = pinned.error().display();
    } else {
      for (const index::PinnedItem& item : *pinned) {
        // Files already known as damaged are not probed again; the read-back pass still reads them
        // and can take them out of the set.
        if (!item.dir && !damaged.count(item.id)) probe->files.push_back(item.id);
      }
    }
  }
  if (!failure) {
    cache::Loader loader = [&] {
      std::lock_guard<std::mutex> held(drive.cache->mu);
      return drive.cache->loader();
    }();
    auto finished = run_checks(drive, *probe, loader, now);
    if (!finished.ok()) {
      failure = finished.error();
    } else if (*finished) {
      times.last_finished = now();
    }
    // Missing rows wait in the probe, over several steps if need be, until one block file was
    // found present. A probe that ends without one is dropped together with its list.
    if (!failure && probe->present && !probe->missing.empty()) {
      std::vector<index::BlockRow> missing = std::move(probe->missing);
      probe->missing.clear();
      auto settled = settle_missing(drive, std::move(missing));
      if (!settled.ok()) failure = settled.error();
    }
    // A finished or failed run is not put back, so the next step starts over from the pinned
    // items.
    if (finished.ok() && !*finished) {
      std::lock_guard<std::mutex> held(sweep.lock);
      sweep.probe = std::move(probe);
    }
  }
  if (failure) service::say("pelkos-daemon: " + drive.label + ": readiness probe: " + *failure);
  set_due();
}

}  // namespace pelk::verify
