// Backend: how a drive's fetch pool reaches the object store. The daemon implements it over the
// drive's live object-store client; tests implement it in memory.
//
// Thread-safety: implementations are called from any of the pool's threads at once (workers and
// the GET threads).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/fetch/warm/backend.h"
#include "platform/result.h"

namespace pelk::pool {

using warm::Location;
using Bytes = std::vector<uint8_t>;

// How a GET went, as the backend measured it.
struct GetTimes {
  std::chrono::nanoseconds first_byte{0};
  std::chrono::nanoseconds total{0};
  std::chrono::nanoseconds resolve{0};
  std::optional<std::chrono::nanoseconds> connect;  // none over a pooled connection
};

struct TimedGet {
  Result<Bytes, std::string> bytes;
  std::optional<GetTimes> times;
};

class Backend : public warm::Backend {
 public:
  // Reads the range with one request.
  virtual TimedGet get_timed(const std::string& key, uint64_t offset, uint32_t len) = 0;
  // How long the object store has not been heard from; zero without credentials.
  virtual std::chrono::nanoseconds silent_for() = 0;
};

}  // namespace pelk::pool
