/*
 * Runs the endless balancing loop and adds up evicted bytes between log lines, reading the serving
 * drives afresh on every pass.
 */
#include "daemon/service/read/room/shared_cache_worker.h"

#include <thread>

#include "daemon/core/cache/shared.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/room/serving.h"

namespace pelk::service::room {
namespace {

constexpr std::chrono::seconds kEvery{1};
constexpr std::chrono::seconds kSayEvery{60};

}  // namespace

std::optional<std::string> EvictionTally::add(uint64_t evicted, size_t drives, uint64_t budget, Instant now) {
  // Stops at the largest value instead of wrapping round to a small total.
  total_ = evicted > UINT64_MAX - total_ ? UINT64_MAX : total_ + evicted;
  if (total_ == 0 || now - since_ < kSayEvery) return std::nullopt;
  std::string line = "shared cache: " + std::to_string(total_ >> 20) +
                     " MB evicted in the last minute, least recently used first across " + std::to_string(drives) +
                     " drive(s), to hold " + std::to_string(budget >> 20) + " MB";
  // The minute restarts only when a line is said, so after a long quiet spell the next eviction is
  // logged at once.
  total_ = 0;
  since_ = now;
  return line;
}

void shared_cache_worker(const Fleet& fleet) {
  cache::shared::Shared shared(fleet.budget());
  EvictionTally tally(std::chrono::steady_clock::now());
  for (;;) {
    std::this_thread::sleep_for(kEvery);
    cache::shared::Drives drives;
    // Shared handles keep each cache alive through the pass, even if its drive stops being served
    // meanwhile.
    for (const auto& drive : serving_drives(fleet)) drives.emplace_back(drive->id, drive->cache);
    cache::shared::Pass pass = shared.balance(drives);
    if (auto line = tally.add(pass.evicted, drives.size(), fleet.budget(), std::chrono::steady_clock::now())) say(*line);
  }
}

}  // namespace pelk::service::room
