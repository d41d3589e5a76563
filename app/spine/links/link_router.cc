/*
 * Checks the text of each arriving link and sends it either to this process's own routes or
 * towards another copy's program. With no target yet, a link bound for the other copy waits in
 * pending_; setHandOffTarget then empties that list, starting one program per link or dropping
 * them all with a single log line. The inside routes are tried in a fixed order, and the first
 * that fits ends the search.
 */
#include "app/spine/links/link_router.h"

#include <QUrl>

#include "app/spine/links/app_move.h"
#include "app/spine/links/hand_off_queue.h"
#include "platform/desktop/app_log.h"

namespace pelk::spine {
namespace {

const desktop::AppLogger& hostLogger() {
  static const desktop::AppLogger log = desktop::appLogger("host");
  return log;
}

// Links nothing here takes end with one line, whatever they were: a host no route knows, a
// question whose items do not read, text that does not make a URL.
void ignored() { hostLogger().log("ignored a pelkdrive:// URL that is not the sign-in callback"); }

}  // namespace

std::function<void(const QString&)> routeInsideBy(LinkRoutes routes) {
  return [routes = std::move(routes)](const QString& link) {
    if (auto ask = confirmOnlineOnlyLink(link)) {
      if (routes.onlineOnly) routes.onlineOnly(*ask);
      return;
    }
    if (auto ask = versionsLink(link)) {
      if (routes.versions) routes.versions(*ask);
      if (routes.bringForward) routes.bringForward();
      return;
    }
    if (!routes.signIn || !routes.signIn(link)) {
      ignored();
      return;
    }
    if (routes.bringForward) routes.bringForward();
  };
}

LinkRouter::LinkRouter(bool outside, std::function<void(const QString&)> route_inside, Starter start)
    : outside_(outside), route_inside_(std::move(route_inside)), start_(std::move(start)) {
  if (!start_)
    start_ = [](const std::string& target, std::vector<std::string> argv) {
      HandOffQueue::shared().push(target, std::move(argv));
    };
}

void LinkRouter::routeLink(const QString& text) {
  // Empty text ends without a trace; other text that fails the check below leaves one log line.
  if (text.isEmpty()) return;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) {
    ignored();
    return;
  }
  if (outside_) {
    handOffLink(text.toStdString());
    return;
  }
  if (route_inside_) route_inside_(text);
}

void LinkRouter::setHandOffTarget(const std::optional<std::string>& candidate) {
  // The own original is read only at this point, so setOwnOriginal has to run before the decision.
  target_ = AppMove::unlessSame(candidate, own_original_);
  if (candidate && !target_)
    hostLogger().error(
        "not handing pelkdrive:// links to %{public}s: it is this copy's own original, and they would come back here",
        *candidate);
  decided_ = true;
  std::vector<std::string> taken;
  // Emptied before any hand-off, so a second decision finds none of these links again.
  taken.swap(pending_);
  if (target_) {
    for (const auto& link : taken) handOffLink(link);
  } else if (!taken.empty()) {
    hostLogger().error("dropped %{public}ld pelkdrive:// link(s): no installed copy to hand them to", taken.size());
  }
}

void LinkRouter::handOffLink(const std::string& link) {
  if (!target_) {
    // No target before the decision means wait; none after it means drop, so pending_ stops
    // growing once decided_ is set.
    if (!decided_)
      pending_.push_back(link);
    else
      hostLogger().error("dropped a pelkdrive:// link: no installed copy to hand it to");
    return;
  }
  hostLogger().log("handing a pelkdrive:// link to the installed copy at %{public}s", *target_);
  start_(*target_, {*target_ + "/bin/pelkDrive", link});
}

}  // namespace pelk::spine
