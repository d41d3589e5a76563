// The notice about saves the SMB server refused because Windows could not open their names. The
// server writes each refusal to its `name-refusals` file; the notifier reads the file on its own
// pace and asks NameNotice when a notice is due: refusals are gathered into bursts (one ends 2
// seconds after its last refusal, and is held at most 10 seconds), each refusal is announced once,
// and refusals from before the notifier first looked (more than a minute ago) never are.
// Thread-safety: plain values and pure functions; the notifier owns its State.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelk::app::models {

struct NameRefusal {
  uint64_t at = 0;    // Unix milliseconds, when the SMB server refused the save
  std::string drive;  // as the SMB server wrote it
  std::string name;   // as it arrived, possibly with the SMB clients' private-use characters
  bool operator==(const NameRefusal&) const = default;
};

namespace NameNotice {

struct State {
  int64_t seen = 0;  // refusals at or before this time were taken; 0: never set
  std::vector<NameRefusal> pending;
  bool operator==(const State&) const = default;
};

inline constexpr int64_t kFirstLook = 60'000;  // how far back the first look reaches
inline constexpr int64_t kQuiet = 2'000;       // a burst ends this long after its last refusal
inline constexpr int64_t kLongest = 10'000;    // and is held at most this long after its first

// Takes the refusals newer than `seen` (every refusal in the file, in file order) into `pending`,
// and answers what to announce at `now` (Unix milliseconds): nothing while a burst goes on, else
// the pending refusals with repeats (same drive and name) removed, emptying `pending`.
std::optional<std::vector<NameRefusal>> due(State& state, const std::vector<NameRefusal>& refusals, int64_t now);

// The body for a non-empty list from due: one refusal names its reason, several list up to three
// names, "and N more" beyond that.
std::string body(const std::vector<NameRefusal>& refusals);

}  // namespace NameNotice
}  // namespace pelk::app::models
