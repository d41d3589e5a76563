// The network path from the kernel's routing tables (rtnetlink): "satisfied" means a default route
// over an interface that is up and not a loopback. A link that goes down loses its routes without
// any route message, so every message of the link and route groups re-reads both tables.
// Thread-safety: a LinkWait belongs to one thread; readPath may be called from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelk::desktop {

struct PathState {
  bool satisfied = false;
  std::vector<std::string> interfaces;  // the up, non-loopback interfaces that carry a default route
  bool operator==(const PathState&) const = default;
};

// The path as the tables stand now; none when the kernel could not be asked.
std::optional<PathState> readPath();

// A subscription to the link and route groups, opened at construction (messages sent after that
// are kept for wait). Its first view of the path is the one at construction; a subscription that
// could not read the path starts from "satisfied", so it ends a wait only by a down-and-up.
class LinkWait {
 public:
  LinkWait();
  ~LinkWait();
  LinkWait(const LinkWait&) = delete;
  LinkWait& operator=(const LinkWait&) = delete;

  // True on a rising edge (unsatisfied, then satisfied), false when `seconds` pass without one or
  // the subscription failed.
  bool wait(double seconds);
  // Waits up to `millis` for the next message; answers the path re-read after it, none at the
  // deadline (the building block of wait and of the GUI thread's watcher).
  std::optional<PathState> next(int millis);
  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  bool previous_ = true;
};

// Waits on the calling thread for the link to come back (see LinkWait::wait).
bool waitForLink(double seconds);

}  // namespace pelk::desktop
