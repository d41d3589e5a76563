// SpareDescriptor: one descriptor a process holds in reserve for the moment it has none left, so
// that its listeners can still take pending connections off their backlogs and close them: their
// peers see the close at once instead of waiting in a backlog nobody can accept from, and the
// listener does not spin on an accept that fails until something is freed.
//
// There is one reserve per process, whichever listeners it runs: two reserves would let one
// listener's accept take the descriptor the other just freed, leaving the other with no spare.
//
// Thread-safety: any threads; the reserve's hand-offs are serialized by its own lock.
#pragma once

#include <mutex>

#include "platform/files.h"

namespace pelk::platform {

// accept(2) errors that say the process or the system has no room for another connection; trying
// again at once would fail again until something is freed.
bool short_of_descriptors(int code);

class SpareDescriptor {
 public:
  // The process's reserve, taken at first use.
  static SpareDescriptor& process();

  // Takes every connection pending on the listening socket `listen_fd` off it through the reserve
  // and closes it, until none is pending. If descriptors have come free meanwhile, the connection
  // just accepted is kept and answered (a descriptor of the caller's to serve or close) and the
  // rest are left pending; otherwise -1. Never waits for a connection.
  int shed_pending(int listen_fd);
  // Takes the reserve again if it was lost (another thread took the descriptor it freed); a caller
  // that has just accepted a connection calls it, since descriptors are free again.
  void refill();

 private:
  SpareDescriptor();
  std::mutex lock_;
  Fd spare_;
};

}  // namespace pelk::platform
