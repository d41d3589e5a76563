/*
 * Settles one poll's reply into the answer to hold next, keeping a request that failed apart from
 * a reply that came back unreadable.
 */
#include "app/models/presence_answer.h"

#include "platform/desktop/app_log.h"

namespace pelk::app::models {

PresenceAnswer decodeKeepingLast(const Result<Bytes, DaemonError>& outcome, const PresenceAnswer& last) {
  // The body is read only past this check.
  if (!outcome.ok()) return PresenceAnswer{};
  if (auto decoded = PresenceAnswer::decode(*outcome)) return std::move(*decoded);
  static const desktop::AppLogger log = desktop::appLogger("presence");
  log.error("files open elsewhere did not decode (%{public}ld bytes); keeping the last answer",
            static_cast<int64_t>(outcome->size()));
  return last;
}

}  // namespace pelk::app::models
