// Waiting for the network link to come back: a stream of path updates (whether the path is
// satisfied, one per change, the first being the path when the watch began) read until a rising
// edge, the end of the time given, or the owner's cancellation. The previous value starts as
// satisfied, so a link that is up throughout does not end the wait: only down, then up does.
// Thread-safety: a PathUpdates belongs to the one thread that waits on it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/account/cancel_token.h"

namespace pelk::app::account {

class PathUpdates {
 public:
  virtual ~PathUpdates() = default;
  // The next update within `seconds`; none when that time passed or the token was cancelled.
  virtual std::optional<bool> next(double seconds, const CancelToken& cancel) = 0;
};

enum class LinkWaitEnd { elapsed, linkBack, cancelled };

// Reads the updates until `seconds` have passed on `now`, a rising edge, or the cancellation.
LinkWaitEnd watchForLink(PathUpdates& updates, double seconds, const CancelToken& cancel,
                         const std::function<double()>& now);

// The kernel's routing tables (rtnetlink): satisfied is a default route over an interface that is
// up and not loopback. The subscription opens at construction; when it cannot be opened no update
// ever comes, so a wait on it lasts its whole time.
std::unique_ptr<PathUpdates> rtnetlinkUpdates();

}  // namespace pelk::app::account
