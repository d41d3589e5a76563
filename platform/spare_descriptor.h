// SpareDescriptor: one descriptor a process holds in reserve for the moment it has none left, so
// that its listeners can still take pending connections off their backlogs and close them: their
// peers see the close at once instead of waiting in a backlog nobody can accept from, and the
// listener does not spin on an accept that fails until something is freed.
//
// There is one reserve per process, whichever listeners it runs, and every accept of the process's
// listeners goes through it: an accept first takes the reserve again if it was lost, so a
// descriptor some other thread freed becomes the reserve before it can become a connection. A
// plain accept (or one that waits in the kernel, which holds the lowest free descriptor while it
// waits) would take it instead, and the listeners would stop shedding for good: every descriptor
// freed later would go the same way. A thread that opens descriptors beside the listeners for
// every connection (the peer check reading /proc, a second handle on the connection) opens them
// through `open_beside`, which waits out a shed's instant with the reserve's descriptor closed and
// takes the reserve back first if it was lost, so those opens never take the reserve's number
// either. Other opens of the process (its files) can still take it in that instant; the reserve
// then comes back at the next accept, shed or `open_beside` after that file is closed.
//
// Thread-safety: any threads; the reserve's hand-offs are serialized by its own lock, which
// `open_beside` shares with the others opening beside it.
#pragma once

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "platform/files.h"

namespace pelk::platform {

// accept(2) errors that say the process or the system has no room for another connection; trying
// again at once would fail again until something is freed.
bool short_of_descriptors(int code);

class SpareDescriptor {
 public:
  // The process's reserve, taken at first use.
  static SpareDescriptor& process();

  // Takes one connection pending on the listening socket `listen_fd`, which must be non-blocking,
  // once the reserve is held: the connection's descriptor (close-on-exec) or -1 with errno set:
  // EAGAIN when none is pending, a code short_of_descriptors accepts when no descriptor is left
  // for it (nor for the reserve, when that was lost), or accept(2)'s own error.
  int accept(int listen_fd);
  // Takes every connection pending on the listening socket `listen_fd` off it through the reserve
  // and closes it, until none is pending. If descriptors have come free meanwhile, the connection
  // just accepted is kept and answered (a descriptor of the caller's to serve or close) and the
  // rest are left pending; otherwise -1. Never waits for a connection.
  int shed_pending(int listen_fd);
  // Takes the reserve again if it was lost; a listener calls it when it starts, while descriptors
  // are free.
  void refill();
  // Whether the reserve is held now (a snapshot).
  bool held();

  // Runs `open`, a call that makes at most one descriptor (open, openat, dup) and answers it or -1,
  // once the reserve is held (taken back first if it was lost and a descriptor is free) and while
  // no shed has its descriptor closed; answers what `open` answered, errno kept. Opens beside each
  // other run at once.
  template <typename Open>
  int open_beside(Open&& open) {
    if (!held_.load(std::memory_order_acquire)) refill();
    std::shared_lock hold(lock_);
    return open();
  }

 private:
  SpareDescriptor();
  // Sets the reserve and its mirror; the lock is held alone.
  void keep(Fd spare);

  std::shared_mutex lock_;
  Fd spare_;
  std::atomic<bool> held_{false};  // mirrors spare_.valid(), read without the lock
};

}  // namespace pelk::platform
