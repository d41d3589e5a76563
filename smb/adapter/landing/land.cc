#include "smb/adapter/landing/land.h"

#include <cstdint>
#include <memory>

#include <fmt/format.h>

#include "platform/log.h"
#include "smb/adapter/landing/bench_commit_delay.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/scratch/make_safe.h"

namespace pelk::smb::adapter {

asio::awaitable<LandAnswer> land(Daemon& link, Scratch& scratch, const Landing& landing, bool asking_again) {
  auto held = co_await scratch.commit_lock.lock();
  if (scratch.outcome_unknown.load()) co_return Err(unresolved_io(scratch.name()));
  if (!scratch.owed.load()) co_return std::optional<uint64_t>();

  bool recorded = true;
  if (std::shared_ptr<Landing> earlier = std::move(scratch.earlier_landing)) {
    if (std::optional<uint64_t> landed = co_await earlier->over()) {
      const uint64_t opened_at = scratch.base_version.exchange(*landed, std::memory_order_acq_rel);
      // The intent still names the version the file had when this copy was opened; resumed from
      // it alone, this save would find the file moved on by the earlier one and be kept beside it
      // as a conflict copy. The earlier save's copy and intent stay (held by this landing) until
      // the intent names the new base.
      if (opened_at != *landed && scratch.intent_written.load()) {
        if (auto rewritten = make_safe(scratch, true); !rewritten) {
          recorded = false;
          log_line(fmt::format("pelkos-smb: could NOT record that the save of {} now builds on version {} ({}); the "
                               "earlier save's copy is kept beside it until it lands, so a run that ends meanwhile "
                               "resumes both in order",
                               scratch.name(), *landed, error_text(rewritten.error())));
        }
      }
    }
  }
  if (recorded) landing.let_go_of_earlier();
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
