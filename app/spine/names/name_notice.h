// Saves the SMB server refused because Windows cannot open their names, and the one notice that
// tells of a burst of them. The server writes each refusal as a line of its `name-refusals` file
// (stamp in milliseconds since 1970, drive, name, joined by tabs); the drive list reads the file on
// every poll and the name-refusal notifier keeps a NameNotice::State across polls, which takes each
// refusal once and answers the burst when it has settled.
//
// Thread-safety: plain values and pure functions; the caller owns the state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::app {

struct NameRefusal {
  uint64_t at = 0;  // milliseconds since 1970
  std::string drive;
  std::string name;  // as it arrived, possibly with the SMB client's private-use characters
  bool operator==(const NameRefusal&) const = default;

  // The name with the private-use characters mapped back to what they stand for.
  static std::string displayName(std::string_view name);
};

// The lines of the `name-refusals` file. Lines are split at line feeds (empty ones dropped), each
// at tabs into at most three fields, the third keeping any further tabs; a line of fewer fields or
// whose stamp is not an unsigned decimal number of 64 bits (a leading "+" accepted) is skipped. A
// stamp above the largest signed 64-bit number cannot be kept as the newest stamp taken, so such a
// line is skipped too and its stamp listed in `beyondRange`. A file that is not UTF-8 has no lines.
struct NameRefusalLines {
  std::vector<NameRefusal> refusals;  // in file order
  std::vector<uint64_t> beyondRange;
};
NameRefusalLines parseNameRefusals(std::string_view text);

namespace NameNotice {

struct State {
  int64_t seen = 0;  // refusals at or before this stamp are taken; 0 is never set
  std::vector<NameRefusal> pending;
  bool operator==(const State&) const = default;
};

// Takes in the refusals newer than `seen` (looking back one minute when `seen` is 0) and answers
// the pending ones, repeats of a drive and name left out, once no refusal has come for 2 seconds or
// 10 seconds after the first pending one; otherwise nothing, and they stay pending.
std::optional<std::vector<NameRefusal>> due(State& state, const std::vector<NameRefusal>& refusals, int64_t now);

// The notice's body for a non-empty list from `due`: one name with the reason Windows cannot open
// it, or several (the first three, then how many more).
std::string body(const std::vector<NameRefusal>& refusals);

}  // namespace NameNotice

}  // namespace pelk::app
