// Clearing the automatic cache: the request, its result, the texts made around it, and the
// poll of how far a clear has got.
//
// Thread-safety: pure functions, except freeingStatus, which blocks its thread for one request.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app {

struct CacheCleared {
  uint64_t freed = 0;
  // Not uploaded yet, held by saves still running, kept offline, held for the trash.
  std::array<uint64_t, 4> kept{};
  std::vector<std::string> drives;  // in the order cleared
  bool operator==(const CacheCleared&) const = default;
};

struct Freeing {
  bool running = false;
  uint64_t freed = 0;
  bool operator==(const Freeing&) const = default;
};

// The answer that says nothing was cleared (nothing freed, nothing kept, no drive), which the cache
// model takes when a clear-cache reply does not decode.
inline const CacheCleared emptyClearCacheAnswer{};

// clearCache (7): empty for every drive, else the drive id as a wire text.
Bytes clearCacheRequest(const std::optional<std::string>& driveID);
std::optional<CacheCleared> decodeCacheCleared(BodyView body);
// "", "A", "A and B", "A, B and C".
std::string joinedNames(const std::vector<std::string>& names);
// Asks freeing (58) on its own client over socketPath with a 2-second limit.
std::optional<Freeing> freeingStatus(const std::string& socketPath);
// The decoding half of freeingStatus.
std::optional<Freeing> decodeFreeing(BodyView body);
// "0.05 GB not uploaded yet (on this device only)", ... for each figure above 0, first four only.
std::vector<std::string> clearedLeftoverLines(const std::vector<uint64_t>& figures);

}  // namespace pelk::app
