/*
 * Hooks thread starts for the object's lifetime; the hook shares ownership of the counters, so
 * they stay valid for as long as any copy of it is kept.
 */
#include "testing/thread_refusal.h"

#include "platform/threads.h"

namespace pelk::testing {

RefusedThreadStarts::RefusedThreadStarts(size_t allowed) {
  platform::set_start_refusal([counts = counts_, allowed]() -> std::optional<std::string> {
    if (counts->started.load() < allowed) {
      counts->started++;
      return std::nullopt;
    }
    counts->refused++;
    return std::string("refused by the test");
  });
}

RefusedThreadStarts::~RefusedThreadStarts() { platform::set_start_refusal({}); }

}  // namespace pelk::testing
