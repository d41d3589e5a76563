// OpenBudget: how many opens the whole server holds at once, across every session. Each open may
// hold a descriptor of the backend's, and sessions that each stay under their own cap can still
// use up the process's descriptors together, after which every client's CREATE fails. So the
// budget stays below the process's descriptor limit, with room for what is not an open
// (connections, links to the daemon, logs, the event loop's own), and its last quarter is kept
// for sessions that hold few opens: however many opens the busy sessions hold, a new client still
// finds the few it needs to work.
//
// Thread-safety: any threads; the count is atomic, and permits may outlive the budget.
#pragma once

#include <cstddef>
#include <optional>

#include "smb/server/state/bounded_count.h"

namespace pelk::smb {

class OpenBudget {
 public:
  // A session holding fewer opens than this may take the kept quarter.
  static constexpr size_t kFewOpens = 64;
  // Descriptors kept for what is not an open; at most a quarter of a small limit.
  static constexpr size_t kRoom = 192;

  // The budget of a process that may hold `descriptor_limit` descriptors.
  explicit OpenBudget(size_t descriptor_limit);
  // The soft descriptor limit of this process now.
  static size_t descriptor_limit();

  // A place for one more open of a session that holds `held` opens now; none when the server
  // holds all it may (for a session of many opens, all but the kept quarter).
  std::optional<BoundedCount::Permit> try_take(size_t held);

  // Opens the server may hold in all, and those sessions of many opens may hold.
  size_t total() const { return count_.limit(); }
  size_t for_many() const { return for_many_; }
  size_t current() const { return count_.current(); }

 private:
  BoundedCount count_;
  size_t for_many_;
};

}  // namespace pelk::smb
