/*
 * Sizes the open budget from the descriptor limit and picks, by how many opens a session holds,
 * which ceiling a new permit is taken under.
 */
#include "smb/server/state/open_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace pelk::smb {
namespace {

size_t total_of(size_t descriptor_limit) {
  // Taking at most a quarter keeps the subtraction from wrapping: 1024 gives 1024 - 192 = 832, 400
  // gives 400 - 100 = 300.
  return descriptor_limit - std::min(descriptor_limit / 4, OpenBudget::kRoom);
}

}  // namespace

OpenBudget::OpenBudget(size_t descriptor_limit)
    : count_(total_of(descriptor_limit)), for_many_(total_of(descriptor_limit) - total_of(descriptor_limit) / 4) {}

size_t OpenBudget::descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    // A failed query counts as no limit; descriptors are ints, so INT_MAX bounds them.
    return std::numeric_limits<int>::max();
  }
  return static_cast<size_t>(limit.rlim_cur);
}

std::optional<BoundedCount::Permit> OpenBudget::try_take(size_t held) {
  return held < kFewOpens ? count_.try_acquire() : count_.try_acquire_below(for_many_);
}

}  // namespace pelk::smb
