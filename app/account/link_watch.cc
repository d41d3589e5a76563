/*
 * Waits for a down-to-up change of the network path, reading updates one at a time against a
 * deadline. The live source gives the current path first, then blocks in poll on both the route
 * subscription and the cancel token, so either can wake it.
 */
#include "app/account/link_watch.h"

#include <poll.h>

#include <algorithm>
#include <cmath>

#include "platform/desktop/network_path.h"

namespace pelk::app::account {

LinkWaitEnd watchForLink(PathUpdates& updates, double seconds, const CancelToken& cancel,
                         const std::function<double()>& now) {
  const double deadline = now() + seconds;
  bool previous = true;
  for (;;) {
    if (cancel.cancelled()) return LinkWaitEnd::cancelled;
    const double left = deadline - now();
    // Written as a negation so that a NaN also ends the wait.
    if (!(left > 0)) return LinkWaitEnd::elapsed;
    std::optional<bool> update = updates.next(left, cancel);
    // Checked again before the update is looked at, so a cancellation wins over a link that
    // returned during the same wait.
    if (cancel.cancelled()) return LinkWaitEnd::cancelled;
    // An empty answer may come early; the next turn waits only for the time left.
    if (!update) continue;
    if (!previous && *update) return LinkWaitEnd::linkBack;
    previous = *update;
  }
}

namespace {

class RtnetlinkUpdates final : public PathUpdates {
 public:
  RtnetlinkUpdates() {
    // The path as it stands once the subscription is open is the first update.
    if (wait_.descriptor() >= 0) {
      // The subscription member is already open here, so a change during this read is not missed.
      if (auto path = desktop::readPath()) first_ = path->satisfied;
    }
  }

  std::optional<bool> next(double seconds, const CancelToken& cancel) override {
    if (first_) {
      bool first = *first_;
      first_.reset();
      return first;
    }
    if (wait_.descriptor() < 0) {
      // Returning at once instead would make the loop in watchForLink spin until its deadline.
      cancel.sleepFor(seconds);
      return std::nullopt;
    }
    pollfd fds[2] = {{wait_.descriptor(), POLLIN, 0}, {cancel.descriptor(), POLLIN, 0}};
    const nfds_t count = cancel.descriptor() >= 0 ? 2 : 1;
    // Rounded up so that 0.2 ms left polls for 1 ms, not 0 in a busy loop; the one-day cap,
    // 86,400,000 ms, fits an int.
    const double millis = std::ceil(std::min(seconds, 86400.0) * 1000);
    int ready = ::poll(fds, count, static_cast<int>(millis));
    if (ready <= 0 || !(fds[0].revents & POLLIN)) return std::nullopt;
    auto path = wait_.next(0);
    if (!path) return std::nullopt;
    return path->satisfied;
  }

 private:
  desktop::LinkWait wait_;
  std::optional<bool> first_;
};

}  // namespace

std::unique_ptr<PathUpdates> rtnetlinkUpdates() { return std::make_unique<RtnetlinkUpdates>(); }

}  // namespace pelk::app::account
