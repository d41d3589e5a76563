// The manifest keys the store answered it holds no object under, each with when it first said so.
// A key the gateway lists should name an object already stored (a publisher stores before it
// publishes), so an absence that lasts is a dangling key, not a delay: waiting on it for ever would
// keep the change naming it, and a walk with it, from ever finishing. One answer of 404 proves
// little, though, and a file refused on it would not come back until a newer version is published,
// so the absence must be seen again `bound` after it was first seen before the key is taken for
// gone. A key found again is forgotten; a failure that says nothing about the object (the network,
// a failing server) neither starts nor ends the wait.
//
// Thread-safety: the fetcher `watching` answers may be called from any number of threads at once;
// the object must outlive every call of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "daemon/core/publication/adopt/fetch_some.h"
#include "platform/clock.h"

namespace pelk::adopt {

// How long a listed key may answer "no object" before the change naming it is refused.
inline constexpr std::chrono::seconds kAbsentBound{15};

class AbsentObjects {
 public:
  explicit AbsentObjects(platform::NanosClock clock, std::chrono::nanoseconds bound = kAbsentBound);

  // `inner`, with every absence it reports timed: one seen again `bound` or more after it was first
  // seen comes back marked gone, its text the refusal's reason.
  Fetcher watching(Fetcher inner);

 private:
  FetchFailure judge(const std::string& key, FetchFailure failure);
  void found(const std::string& key);

  platform::NanosClock clock_;
  int64_t bound_;
  std::mutex lock_;                       // guards first_
  std::map<std::string, int64_t> first_;  // key -> clock reading of its first absence
};

}  // namespace pelk::adopt
