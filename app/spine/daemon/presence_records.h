// Files open on other devices, as operation 66 answers for every served drive: the rows and, when
// the daemon has no presence to give, the sentence that says why.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app {

struct OpenElsewhere {
  enum class State : uint8_t { live, stale };

  std::string drive;  // as the daemon names it: the drive's label
  uint64_t fileID = 0;
  State state = State::live;
  bool mine = false;   // held by the signed-in person on another of their devices
  double since = 0;    // seconds since 1970
  std::string person;  // empty when the daemon has none
  std::string device;  // empty when the daemon has none
  std::string path;

  bool operator==(const OpenElsewhere&) const = default;
};

struct PresenceAnswer {
  std::vector<OpenElsewhere> rows;
  std::optional<std::string> unavailable;

  bool operator==(const PresenceAnswer&) const = default;

  // The sentence of an unavailable answer whose reason is empty.
  static constexpr const char* kCantCheck = "Presence can't be checked right now.";

  // u8 known (1 holds presence, 0 unavailable), text reason, u32 count, the rows; a byte out of
  // range, a cut field or a byte after the last row reads as none.
  static std::optional<PresenceAnswer> decode(BodyView reply);
};

}  // namespace pelk::app
