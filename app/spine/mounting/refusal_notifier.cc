/*
 * Compares each drive's refusal tally with the one at its last notice and decides whether the
 * growth is worth telling. consider drops rows that are not due, records the tally and the time
 * for the rest, and calls tell, which words the notice with body and posts it.
 */
#include "app/spine/mounting/refusal_notifier.h"

namespace pelk::mounting {
namespace {

constexpr uint64_t kFreshSeconds = 120;
constexpr int64_t kQuietNanos = 300'000'000'000;

}  // namespace

void RefusalNotifier::consider(const std::vector<RefusalRow>& rows,
                               const std::optional<std::map<std::string, app::Refusals>>& tallies) {
  if (!tallies) return;
  for (const RefusalRow& row : rows) {
    if (row.reach && !row.reach->isTrouble()) {
      spoken_at_.erase(row.name);
      spoke_when_.erase(row.name);
      continue;
    }
    auto found = tallies->find(row.name);
    if (found == tallies->end() || !found->second.since || *found->second.since > kFreshSeconds) continue;
    const app::Refusals& tally = found->second;
    auto spoken = spoken_at_.find(row.name);
    // A drive not yet told of needs any tally above zero; one told at 3 needs at least 4.
    if (spoken != spoken_at_.end() ? spoken->second >= tally.total : tally.total == 0) continue;
    const int64_t now = monotonic_();
    auto when = spoke_when_.find(row.name);
    // Leaving here touches neither table, so growth within the quiet time can still be told by a
    // later poll if it is fresh then.
    if (when != spoke_when_.end() && now - when->second < kQuietNanos) continue;
    spoken_at_[row.name] = tally.total;
    spoke_when_[row.name] = now;
    tell(row.name, tally);
  }
}

std::string RefusalNotifier::body(const std::string& drive, const app::Refusals& tally) {
  const std::string name = "\u201C" + tally.lastName + "\u201D";
  if (tally.distinct <= 1) {
    return name + " isn\u2019t on this device, and " + drive + " is offline. It will open again once it reconnects.";
  }
  return name + " and " + std::to_string(tally.distinct - 1) + " more aren\u2019t on this device, and " + drive +
         " is offline. They will open again once it reconnects.";
}

void RefusalNotifier::tell(const std::string& drive, const app::Refusals& tally) {
  (void)postWhenAllowed(centre_, {newNoticeIdentifier(), kTitle, body(drive, tally), {}});
  // The result of posting is discarded, so this line is written even when notices are not allowed.
  log_.log("refusals: told the user about %{public}u file(s) on %{public}s", tally.distinct, drive);
}

}  // namespace pelk::mounting
