#include "smb/adapter/landing/land.h"

#include <cstdint>
#include <memory>

#include "smb/adapter/landing/bench_commit_delay.h"
#include "smb/adapter/link/errors.h"

namespace pelk::smb::adapter {

asio::awaitable<LandAnswer> land(Daemon& link, Scratch& scratch, const Landing& landing, bool asking_again) {
  auto held = co_await scratch.commit_lock.lock();
  if (scratch.outcome_unknown.load()) co_return Err(unresolved_io(scratch.name()));
  if (!scratch.owed.load()) co_return std::optional<uint64_t>();

  if (std::shared_ptr<Landing> earlier = std::move(scratch.earlier_landing)) {
    if (std::optional<uint64_t> landed = co_await earlier->over()) {
      scratch.base_version.store(*landed, std::memory_order_release);
    }
  }
  if (scratch.outcome_unknown.load()) co_return Err(unresolved_io(scratch.name()));

  std::shared_ptr<PreStaging> staging = std::move(*scratch.pre_staging.lock());
  if (staging) co_await staging->ended();
  if (landing.stopping()) co_return std::optional<uint64_t>();

  const StagingClaim claim = scratch.stager()->lock()->claim();
  if (const auto delay = bench_commit_delay()) {
    const int64_t now = link.clock().now();
    co_await wait_until(link.clock(), delay->count() > INT64_MAX - now ? INT64_MAX : now + delay->count());
  }
  co_return co_await commit_scratch(link, scratch, claim, &landing, asking_again);
}

}  // namespace pelk::smb::adapter
