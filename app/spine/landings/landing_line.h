// One line of the SMB server's `landings` board: a save the server has answered and is still
// landing on its drive, with how far it got and what holds it. The transfers model shows these
// lines as rows; the landing notices tell of the ones that cannot finish by themselves.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::app {

struct LandingLine {
  enum class State : uint8_t { finishing, waiting, full, unsure, kept };

  std::string share;
  uint64_t fileID = 0;
  uint64_t size = 0;
  uint64_t prepared = 0;  // bytes of the save already handed to the daemon
  State state = State::finishing;
  std::string name;
  std::string why;
  // A kept copy of a save that never reached the drive (its run or its handle ended before the
  // commit, or it was parked with nothing to land it): the drive still has the file, without these
  // changes. The row is `kept` in every other way (its action, the tray's "needs you"); only its
  // sentences differ, since the kept sentences say the drive's file is gone.
  bool neverLanded = false;
  // When the kept copy was last written, in seconds since 1970: when the save was made. Read from
  // the copy itself by the board's reader (the board's line does not carry it); none when unread.
  std::optional<int64_t> savedAt;

  bool operator==(const LandingLine&) const = default;
};

// The board's word for a kept copy of a save that never landed: read as `kept` with neverLanded.
inline constexpr std::string_view kNeverLandedWord = "unlanded";

// The word the board writes for a state: "finishing", "waiting", "full", "unsure", "kept".
std::string_view stateWord(LandingLine::State state);
// The state a board word names; none for any other word. "unlanded" names `kept`.
std::optional<LandingLine::State> stateOfWord(std::string_view word);

}  // namespace pelk::app
