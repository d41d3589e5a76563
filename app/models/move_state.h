// MoveState: where moving one drive's local files (its offline files and cache) to another disk of
// this device stands, as the drive's settings draw it, and the builders that make it from the
// daemon's answers to a store check, a store move and a store status. The daemon speaks of "this
// Mac" and "another Mac"; every sentence of the daemon's passes through rewordEngineText on its way
// into a state, so a person reads "this device".
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/spine/daemon/store_wire.h"

namespace pelk::app::models {

namespace Move {
struct Checking {
  std::string disk;
  bool operator==(const Checking&) const = default;
};
struct NotEnoughSpace {
  std::string disk;
  uint64_t needed = 0, free = 0;
  bool operator==(const NotEnoughSpace&) const = default;
};
struct Unsupported {
  std::string disk, why;
  bool operator==(const Unsupported&) const = default;
};
struct NeedsPermission {
  std::string disk;
  bool operator==(const NeedsPermission&) const = default;
};
struct Ready {
  std::string disk;
  uint64_t bytes = 0;
  std::string note;
  bool operator==(const Ready&) const = default;
};
struct Moving {
  std::string disk;
  uint64_t done = 0, total = 0;
  std::optional<int> minutesLeft;
  std::optional<std::string> waiting, letGo;
  bool operator==(const Moving&) const = default;
};
struct Cancelled {
  std::string back;
  uint64_t done = 0, total = 0;
  bool settled = false;
  bool operator==(const Cancelled&) const = default;
};
struct Failed {
  std::string why, from;
  bool operator==(const Failed&) const = default;
};
struct Done {
  std::string disk;
  bool operator==(const Done&) const = default;
};
struct Away {
  std::string disk;
  uint64_t waitingFiles = 0, waitingBytes = 0;
  bool usingThisDevice = false;
  bool operator==(const Away&) const = default;
};
}  // namespace Move

using MoveState = std::variant<Move::Checking, Move::NotEnoughSpace, Move::Unsupported, Move::NeedsPermission,
                               Move::Ready, Move::Moving, Move::Cancelled, Move::Failed, Move::Done, Move::Away>;

// A move still under way: a running move or a cancel whose files are still going back. Only these
// keep a drive's one-second watch going, and only these outlive forgetMove.
bool moveRuns(const MoveState& state);

// "this Mac"/"another Mac" as "this device"/"another device" (whole words only), "PELK Drive" as
// "PELK DRIVE", and every straight apostrophe as U+2019.
std::string rewordEngineText(const std::string& text);

// The state after a check of `disk`.
MoveState moveFromCheck(const StoreWire::Check& check, const std::string& disk);
// The state after asking to move onto `disk` the `bytes` the check announced, away from `from`.
MoveState moveFromMoved(const StoreWire::Moved& moved, const std::string& disk, uint64_t bytes,
                        const std::string& from);
// The state a status gives after `previous`; none when the drive has no move to show. The
// fallback names this device's own disk where the daemon gives none; the estimate is shown only
// while the move is not paused.
std::optional<MoveState> moveFromStatus(const StoreWire::Status& status, const std::optional<MoveState>& previous,
                                        const std::string& fallbackName, std::optional<int> minutesLeft);
// The sentence of a paused or waiting move; none while it runs freely.
std::optional<std::string> pauseLine(const StoreWire::Status& status, const std::string& destination,
                                     const std::string& source);

}  // namespace pelk::app::models
