/*
 * Turns the daemon's answers into the state a drive's settings draw. A check gives a ready or
 * refused state, an accepted move gives a running one, and each later status is folded together
 * with the state before it, because a status alone cannot tell a finished move from a drive that
 * never moved. Nothing is kept here between calls, so the caller has to pass the last state back
 * in. Refusals and notes from the daemon are reworded on the way, while pause sentences are
 * composed here from the disk names and the status's figure.
 */
#include "app/models/move_state.h"

#include <cstdint>
#include <regex>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::models {

namespace {

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that contains `what` is not
  // replaced again. `what` must not be empty, since it would match at every position and the loop
  // would never end.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The non-empty ones of why and action, one space between, reworded.
std::string joinedRefusal(const std::string& why, const std::string& action) {
  std::string joined = why;
  if (!action.empty()) joined += (joined.empty() ? "" : " ") + action;
  return rewordEngineText(joined);
}

// A figure the byte formatter takes: counts past the largest signed 64-bit value are shown as it.
std::string bytesText(uint64_t bytes) {
  return byteCountText(bytes > static_cast<uint64_t>(INT64_MAX) ? static_cast<uint64_t>(INT64_MAX) : bytes);
}

}  // namespace

bool moveRuns(const MoveState& state) {
  if (std::holds_alternative<Move::Moving>(state)) return true;
  const auto* cancelled = std::get_if<Move::Cancelled>(&state);
  return cancelled && !cancelled->settled;
}

std::string rewordEngineText(const std::string& text) {
  // Built once, on the first call. The boundaries leave "this MacBook" alone, and $1 puts back
  // whichever of the two words matched. The match is case-sensitive, so "This Mac" stays as it is.
  static const std::regex kMac(R"(\b(this|another) Mac\b)");
  std::string out = std::regex_replace(text, kMac, "$1 device");
  out = replaced(std::move(out), "PELK Drive", "PELK DRIVE");
  return replaced(std::move(out), "'", "\u2019");
}

MoveState moveFromCheck(const StoreWire::Check& check, const std::string& disk) {
  switch (check.verdict) {
    case StoreWire::Verdict::ok:
      return Move::Ready{disk, check.resident, rewordEngineText(check.note)};
    case StoreWire::Verdict::refused:
      // Too little room does not prove that the refusal is about room, so the daemon's reason must
      // also contain " needs ". With 10 GB needed and 8 GB free, "exFAT can't hold it" still
      // becomes Unsupported and keeps its own words.
      if (check.freeAboveFloor < check.needed && check.why.find(" needs ") != std::string::npos)
        return Move::NotEnoughSpace{disk, check.needed, check.freeAboveFloor};
      return Move::Unsupported{disk, joinedRefusal(check.why, check.action)};
    case StoreWire::Verdict::needsPermission:
      break;
  }
  return Move::NeedsPermission{disk};
}

MoveState moveFromMoved(const StoreWire::Moved& moved, const std::string& disk, uint64_t bytes,
                        const std::string& from) {
  if (moved.started) return Move::Moving{disk, 0, bytes, std::nullopt, std::nullopt, std::nullopt};
  return Move::Failed{joinedRefusal(moved.why, moved.action), from};
}

std::optional<MoveState> moveFromStatus(const StoreWire::Status& status, const std::optional<MoveState>& previous,
                                        const std::string& fallbackName, std::optional<int> minutesLeft) {
  // The away record's disk name counts only when the files' place is not this device; an empty
  // `from` falls back in the same way.
  const std::string destination =
      status.away.place != StoreWire::Place::onThisDevice ? status.away.disk : fallbackName;
  const std::string source = status.from.empty() ? fallbackName : status.from;
  const auto* cancelled = previous ? std::get_if<Move::Cancelled>(&*previous) : nullptr;
  if (status.moving) {
    // Files going back also report as moving, and only the previous state tells them from a move
    // onward. Testing this first keeps a cancel from turning into Moving.
    if (cancelled) return Move::Cancelled{cancelled->back, status.moved, status.toMove, false};
    const bool paused = status.pause != StoreWire::Pause::none;
    return Move::Moving{destination,
                        status.moved,
                        status.toMove,
                        paused ? std::nullopt : minutesLeft,
                        pauseLine(status, destination, source),
                        status.pause == StoreWire::Pause::sourceAway ? std::optional(source) : std::nullopt};
  }
  // Nothing moves any more, so the cancel settles with the figures last seen, not with the
  // status's.
  if (cancelled && !cancelled->settled) return Move::Cancelled{cancelled->back, cancelled->done, cancelled->total, true};
  // A move that stopped without a cancel is done. This comes before the away notice, so the end of
  // the move is shown once even if its disk has just been unplugged.
  if (previous)
    if (const auto* moving = std::get_if<Move::Moving>(&*previous)) return Move::Done{moving->disk};
  const bool awayOrGone = status.away.place == StoreWire::Place::away || status.away.place == StoreWire::Place::gone;
  if (awayOrGone && status.away.noticeDue)
    return Move::Away{status.away.disk, status.away.waitingFiles, status.away.waitingBytes,
                      status.away.usingThisDevice};
  // An away notice goes as soon as it is no longer due; other states, such as Ready, stay until
  // something replaces them.
  if (previous && std::holds_alternative<Move::Away>(*previous)) return std::nullopt;
  return previous;
}

std::optional<std::string> pauseLine(const StoreWire::Status& status, const std::string& destination,
                                     const std::string& source) {
  using P = StoreWire::Pause;
  // What `figure` counts depends on the pause: bytes for full, files for unmovable.
  switch (status.pause) {
    case P::none:
      return std::nullopt;
    case P::destinationAway:
      return "Paused. Plug in " + destination + " to keep moving. Nothing is lost while it waits.";
    case P::sourceAway:
      return "Paused. Plug in " + source + " to finish moving the files still on it.";
    case P::full:
      return "Paused. " + destination + " is full: " + bytesText(status.figure) +
             " of files kept offline still need room. Free up space there, or cancel the move.";
    case P::copyFailed:
      return "Paused. A file didn\u2019t copy onto " + destination + " correctly, so nothing was removed from " +
             source + ". Run a file-system check on " + destination + ".";
    case P::sourceUnreadable:
      return "Paused. A folder on " + source + " can\u2019t be opened. Run a file-system check on " + source + ".";
    case P::anotherDevicesSaves:
      return "Waiting. " + source +
             " also holds another device\u2019s saves that haven\u2019t uploaded, so it stays in use until they do.";
    case P::unmovable:
      return "Waiting. " + std::to_string(status.figure) + " file" + (status.figure == 1 ? "" : "s") + " on " +
             source + " can\u2019t be moved or confirmed uploaded yet, so " + source + " stays in use.";
  }
  return std::nullopt;
}

}  // namespace pelk::app::models
