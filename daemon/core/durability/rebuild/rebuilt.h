// What a rebuild of a lost index did, and the one-line note the daemon logs and keeps for the
// application.
//
// Thread-safety: plain values.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::rebuild {

enum class Source { Snapshot, Manifests };
// "the drive's encrypted index snapshot", "the drive's file manifests".
std::string_view display(Source source);

// The quarantine folder of one rebuild.
struct SetAside {
  std::string path;
  uint64_t block_files = 0;  // moved in
  uint64_t bytes = 0;        // their sizes together
  bool index_kept = false;   // the index that would not open was moved in
};

struct Rebuild {
  std::optional<uint64_t> generation;  // the snapshot generation restored
  std::optional<int64_t> taken_at;     // its creation time, unix seconds, when known
  std::vector<std::string> holes;      // files that came back with bytes that never shipped
  std::optional<std::string> fallback; // why no snapshot could be used
  std::optional<SetAside> set_aside;
  std::chrono::nanoseconds took{0};
  uint64_t files = 0;
  uint64_t taken_back = 0;  // blocks newly marked resident
  uint64_t owed = 0;        // blocks owed to the backend again
  Source source = Source::Manifests;

  // The summary, the snapshot's age measured against `now_secs` (unix seconds).
  std::string note(int64_t now_secs) const;
  // The same against the wall clock.
  std::string note() const;
};

}  // namespace pelk::rebuild
