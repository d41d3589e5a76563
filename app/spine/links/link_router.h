// The router of pelkdrive:// links and the hand-off to the installed copy. A copy outside the
// Applications folders hands every link (the sign-in callback included) to the installed copy,
// keeping them in arrival order until the target is decided; a copy inside routes its links in
// this process through `routeInside`.
// Handing a link starts "<target>/bin/pelkDrive <link>" from an argument list; since every copy
// has its own link socket, that program reaches the target's instance, never this one.
// Thread-safety: a GUI-thread object; use it there only. The hand-offs start on the thread of a
// HandOffQueue, which only writes a log line when a start fails.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/links/finder_links.h"

namespace pelk::spine {

// Where a link of this copy goes, tried in this order: the file manager's question to make items
// online only is presented, nothing brought forward; its ask for a file's versions is handed on,
// then the main window is brought forward; any other link is offered as the sign-in callback,
// which answers whether it was one, and only then is the main window brought forward. A route
// left empty takes its links and does nothing with them. A link no route takes (the sign-in
// answered that it was not its callback, or there is no sign-in) is logged as ignored.
struct LinkRoutes {
  std::function<void(const OnlineOnlyAsk& ask)> onlineOnly;
  std::function<void(const VersionsLink& ask)> versions;
  std::function<bool(const QString& link)> signIn;
  // Opens the main window, raised and activated.
  std::function<void()> bringForward;
};
// The routing inside this copy, for LinkRouter's `route_inside`.
std::function<void(const QString& link)> routeInsideBy(LinkRoutes routes);

class LinkRouter {
 public:
  // Starts the handing program for the target (HandOffQueue::shared by default).
  using Starter = std::function<void(const std::string& target, std::vector<std::string> argv)>;

  // `outside` is runsOutsideApplications of this copy.
  LinkRouter(bool outside, std::function<void(const QString& link)> route_inside, Starter start = {});

  // Routes one link as it arrived: text that is not a URL changes nothing but is logged as ignored.
  void routeLink(const QString& text);
  // Decides the hand-off and hands or drops the links that waited for it.
  void setHandOffTarget(const std::optional<std::string>& candidate);
  void handOffLink(const std::string& link);

  // Where this copy itself lies when the system shows it elsewhere; set only by the relocation
  // flow and by tests.
  void setOwnOriginal(std::optional<std::string> original) { own_original_ = std::move(original); }

  const std::optional<std::string>& handOffTarget() const { return target_; }
  bool handOffDecided() const { return decided_; }
  const std::vector<std::string>& pendingLinks() const { return pending_; }

 private:
  bool outside_;
  std::function<void(const QString&)> route_inside_;
  Starter start_;
  std::optional<std::string> target_;
  std::optional<std::string> own_original_;
  bool decided_ = false;
  std::vector<std::string> pending_;
};

}  // namespace pelk::spine
