/*
 * Blocks the calling worker in a loop of open, log and nap until the index opens or the policy's
 * limit is reached; an open error is only logged, so every kind of failure is retried alike.
 */
#include "daemon/service/drives/open/open_index.h"

#include <algorithm>
#include <thread>

#include "daemon/service/serve/log/daemon_log.h"
#include "platform/files.h"

namespace pelk::service {

void real_nap(std::chrono::seconds wait) { std::this_thread::sleep_for(wait); }

std::optional<index::Index> open_index_with(const std::string& root, const std::string& label, const std::string& who,
                                            const std::string& what, const OpenRetry& policy, const RetryNap& nap) {
  std::string path = platform::join(root, "index.sqlite");
  auto line = [&](const std::string& text) { say(label + ": " + text); };
  std::chrono::seconds delay = policy.first_delay, slept{0};
  std::optional<std::chrono::seconds> still_at;
  for (uint64_t attempts = 1;; ++attempts) {
    std::string counted = std::to_string(attempts) + " attempts over " + std::to_string(slept.count()) + "s";
    auto index = index::Index::open(path);
    if (index.ok()) {
      if (attempts > 1) line(who + " opened the index after " + counted);
      return std::move(index).value();
    }
    std::string error = index.error().display();
    if (attempts == 1) {
      line(who + " cannot open the index: " + error + "; " + what + " until it can; retrying in " +
           std::to_string(delay.count()) + "s");
    } else if (delay >= policy.longest_delay && (!still_at || slept - *still_at >= policy.quiet)) {
      // With still_at unset, the first such line comes as soon as the wait is at its cap: by
      // default at attempt 7, after 63 s slept.
      line(who + " STILL cannot open the index after " + counted + ": " + error + "; " + what + "; retrying every " +
           std::to_string(delay.count()) + "s");
      still_at = slept;
    }
    // Checked between a failed attempt and the next nap, so one attempt is always made and the
    // total can pass the limit: with 600 s, 543 naps once more and ends at 603.
    if (policy.give_up && slept >= *policy.give_up) {
      line(who + " gave up opening the index after " + counted + "; " + what);
      return std::nullopt;
    }
    nap(delay);
    // Sums the waits requested, so time spent inside the opens counts towards neither quiet nor
    // give_up.
    slept += delay;
    delay = std::min(delay * 2, policy.longest_delay);
  }
}

}  // namespace pelk::service
