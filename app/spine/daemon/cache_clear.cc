/*
 * Builds the clear-cache request, decodes its reply and the reply to the freeing poll, and turns
 * names and byte figures into text. The decoders check lengths before reading and give nullopt for
 * a body that is too short. Only freeingStatus talks to the daemon, and a failed request also ends
 * as nullopt.
 */
#include "app/spine/daemon/cache_clear.h"

#include <cstdio>

#include "app/spine/daemon/daemon_client.h"

namespace pelk::app {

Bytes clearCacheRequest(const std::optional<std::string>& driveID) {
  if (!driveID) return {};
  return wireString(*driveID);
}

std::optional<CacheCleared> decodeCacheCleared(BodyView body) {
  if (body.size() < 40) return std::nullopt;
  CacheCleared out;
  out.freed = readWireU64(body, 0);
  for (size_t i = 0; i < 4; ++i) out.kept[i] = readWireU64(body, 8 + 8 * i);
  // Bodies of 40 or 41 bytes carry no name count and are still a full answer, with drives left
  // empty.
  if (body.size() < 42) return out;
  const size_t count = (size_t{body[40]} << 8) | body[41];
  size_t cursor = 42;
  for (size_t i = 0; i < count; ++i) {
    auto name = readWireString(body, cursor);
    // One missing name discards the whole reply, figures included.
    if (!name) return std::nullopt;
    out.drives.push_back(std::move(*name));
  }
  return out;
}

std::string joinedNames(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string out = names.front();
  for (size_t i = 1; i < names.size(); ++i) out += (i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

std::optional<Freeing> decodeFreeing(BodyView body) {
  if (body.size() < 9) return std::nullopt;
  return Freeing{body[0] == 1, readWireU64(body, 1)};
}

std::optional<Freeing> freeingStatus(const std::string& socketPath) {
  auto reply = DaemonClient(socketPath, 2).request(DaemonOp::freeing);
  if (!reply) return std::nullopt;
  return decodeFreeing(*reply);
}

std::vector<std::string> clearedLeftoverLines(const std::vector<uint64_t>& figures) {
  static constexpr const char* kLabels[4] = {"not uploaded yet (on this device only)", "in a save still running",
                                             "kept offline", "held for Trash"};
  std::vector<std::string> out;
  for (size_t i = 0; i < figures.size() && i < 4; ++i) {
    const uint64_t bytes = figures[i];
    if (bytes == 0) continue;
    char number[64];
    // 100'000'000 bytes print as "0.1", 50'000'000 as "0.05", which one decimal would blur.
    std::snprintf(number, sizeof number, bytes < 100'000'000 ? "%.2f" : "%.1f", static_cast<double>(bytes) / 1e9);
    out.push_back(std::string(number) + " GB " + kLabels[i]);
  }
  return out;
}

}  // namespace pelk::app
