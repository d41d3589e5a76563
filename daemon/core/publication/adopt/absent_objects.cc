/*
 * Wraps a fetcher so that a success clears the key's remembered first absence, while an absence is
 * measured against it and turned into a gone failure once the bound has passed.
 */
#include "daemon/core/publication/adopt/absent_objects.h"

#include <utility>

#include "platform/text.h"

namespace pelk::adopt {

AbsentObjects::AbsentObjects(platform::NanosClock clock, std::chrono::nanoseconds bound)
    : clock_(std::move(clock)), bound_(bound.count()) {}

Fetcher AbsentObjects::watching(Fetcher inner) {
  return [this, inner = std::move(inner)](const std::string& key) -> Result<std::vector<uint8_t>, FetchFailure> {
    auto got = inner(key);
    if (got.ok()) {
      found(key);
      return got;
    }
    if (!got.error().absent) return got;
    return Err(judge(key, std::move(got).error()));
  };
}

FetchFailure AbsentObjects::judge(const std::string& key, FetchFailure failure) {
  const int64_t now = clock_();
  int64_t since = now;
  {
    std::lock_guard hold(lock_);
    // try_emplace leaves an earlier reading in place, so repeats are measured from the first
    // absence; a new key gives a wait of 0.
    since = first_.try_emplace(key, now).first->second;
  }
  const int64_t waited = now - since;
  // With a 15 s bound and a first absence at 100 s, one at 114 s passes unchanged and one at 115 s
  // is gone.
  if (waited < bound_) return failure;
  failure.gone = true;
  failure.text = "the store holds no object under its key " + platform::quoted(key) +
                 ", though the gateway lists it: it still answered so " +
                 std::to_string(waited / 1'000'000'000) + "s after it first did";
  return failure;
}

void AbsentObjects::found(const std::string& key) {
  std::lock_guard hold(lock_);
  first_.erase(key);
}

}  // namespace pelk::adopt
