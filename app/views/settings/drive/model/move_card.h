// The move card of a drive's On this device tab: what it draws for each state of moving the
// drive's local files to another disk (its title, a line, a progress bar, a notice and its
// buttons, in that order down the card) and what each button does. The card draws only the state
// the snapshot carries; the buttons name their action and the card's view sends it.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "app/models/move_state.h"
#include "app/services/settings/model/notice_tone.h"

namespace pelk::app::views {

// What a button of the card does when pressed.
enum class MoveAction {
  forget,          // drop the move record: "Choose another disk", "Keep files where they are", "Close"
  checkAgain,      // check the state's disk again (name only)
  move,            // ask the move confirmation, then move to the state's disk (name only)
  letGo,           // ask the let-go confirmation, then finish without the away disk
  cancelMove,      // ask the cancel confirmation, then cancel
  useThisDevice,   // answer the away disk: use this device until it is back
  stopUsingThisDevice,
  awayCheckAgain,  // answer the away disk: look for it again
};

// "forget", "checkAgain", "move", "letGo", "cancelMove", "useThisDevice", "stopUsingThisDevice",
// "awayCheckAgain": the name the view's buttons carry.
std::string_view rawValue(MoveAction action);

struct MoveButton {
  MoveAction action;
  std::string label;
  bool prominent = false;
  bool operator==(const MoveButton&) const = default;
};

struct MoveNotice {
  std::string text;
  NoticeTone tone = NoticeTone::quiet;
  bool operator==(const MoveNotice&) const = default;
};

enum class MoveTint { onThisMac, inkFaint };

struct MoveMeter {
  double fraction = 0;
  MoveTint tint = MoveTint::onThisMac;
  bool live = false;
  bool operator==(const MoveMeter&) const = default;
};

struct MoveCard {
  std::string title;
  // The small spinner before the line, while the disk is checked.
  bool spinner = false;
  // The text line; empty for none. `figures` sets its digits at a fixed width, as a running count.
  std::string line;
  bool figures = false;
  std::optional<MoveMeter> meter;
  std::optional<MoveNotice> notice;
  // At the row's trailing end, in this order.
  std::vector<MoveButton> buttons;
  bool operator==(const MoveCard&) const = default;
};

MoveCard moveCard(const models::MoveState& state, const std::string& drive);

// A byte figure of the card: decimal units, from the count capped at the largest signed 64-bit number.
std::string moveBytes(uint64_t bytes);
// How far a bar stands: done over total (at least 1), never drawn full before the move ends.
double moveFraction(uint64_t done, uint64_t total);
// What the card says of a storage disk that isn't connected, and of the saves waiting on it.
std::string awaySentence(const models::Move::Away& away);

// The disk a check or a move from the card names: the state's destination; empty for the states
// that have none (cancelled, failed).
std::string moveDisk(const models::MoveState& state);

}  // namespace pelk::app::views
