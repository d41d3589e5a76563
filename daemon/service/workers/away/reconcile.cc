/*
 * Runs the take-back of the spill folder and acts on its outcome: nothing to do ends it silently,
 * a failure is logged once until a success, and a success leads to a recount of the resident
 * total.
 */
#include "daemon/service/workers/away/reconcile.h"

#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/core/durability/rebuild/spill.h"
#include "daemon/service/workers/away/disk_calls.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service::away {

void reconcile(Daemon& drive) {
  const std::string prefix = std::string(kLogPrefix) + drive.label + ": ";
  rebuild::ReconcileSpill done = rebuild::reconcile_spill(drive.root, drive.key);
  if (done.outcome == rebuild::ReconcileSpill::Outcome::NothingToDo) return;
  if (done.outcome == rebuild::ReconcileSpill::Outcome::Failed) {
    if (say_once(drive.root, Said::Spill)) {
      say(prefix + "the saves in this Mac's spill folder could not be taken back yet (" +
          (done.why ? kind_of(*done.why) : std::string("unknown")) + "); asked again on every look");
    }
    return;
  }
  // The drive must have a cache here. Its lock covers the recount alone and is released before
  // anything is logged.
  cache::CacheResult<int64_t> recounted = [&] {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    return drive.cache->resync_resident();
  }();
  if (!recounted.ok()) {
    say(prefix + "the resident total could not be recounted after the spill folder came back: " +
        recounted.error().text());
  }
  // A failed recount still gets here, because the mark is about the take-back only; a later
  // take-back failure is then logged anew.
  forget(drive.root, Said::Spill);
}

}  // namespace pelk::service::away
