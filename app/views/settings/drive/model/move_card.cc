/*
 * Turns the state of a move into a plain MoveCard value. moveCard visits the state with Drawn,
 * whose overload for that state fills in the line, meter, notice and buttons, and then sets the
 * title itself. The figures in the texts go through moveBytes and moveFraction, which cap what
 * they are given. Nothing here performs an action: a button only carries the MoveAction to send.
 */
#include "app/views/settings/drive/model/move_card.h"

#include <algorithm>
#include <limits>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {

namespace Move = models::Move;

namespace {

MoveButton button(MoveAction action, std::string label, bool prominent = false) {
  return MoveButton{action, std::move(label), prominent};
}

MoveNotice warning(std::string text) { return MoveNotice{std::move(text), NoticeTone::warning}; }
MoveNotice success(std::string text) { return MoveNotice{std::move(text), NoticeTone::success}; }

// Starts with a space so that it can be appended to a finished sentence, and is empty when there
// is no estimate. 1 gives "About 1 minute left.", 5 gives "About 5 minutes left."
std::string timeLeft(std::optional<int> minutes) {
  if (!minutes) return "";
  return " About " + std::to_string(*minutes) + " minute" + (*minutes == 1 ? "" : "s") + " left.";
}

// One overload for each state, as std::visit needs: a new state in the variant has to get its own
// here before this builds. Fields an overload leaves alone keep their defaults, which draw
// nothing.
struct Drawn {
  // A reference, not a copy: the name must outlive the visitor, which holds in moveCard because
  // the visitor lives only for the visit.
  const std::string& drive;

  MoveCard operator()(const Move::Checking& s) const {
    MoveCard c;
    c.spinner = true;
    c.line = "Checking " + s.disk + ". Nothing moves until you say so.";
    return c;
  }
  // With 50 GB needed and 20 GB free it asks to free up 30 GB. The smaller of the two is what gets
  // subtracted, because the counts are unsigned and 50 less 60 would wrap round to a huge figure.
  MoveCard operator()(const Move::NotEnoughSpace& s) const {
    MoveCard c;
    // The daemon may count more room than the drive keeps offline: then nothing needs freeing.
    c.notice = warning(s.disk + " has " + moveBytes(s.free) + " free for PELK DRIVE, and " + drive + " keeps " +
                       moveBytes(s.needed) + " offline. Free up " + moveBytes(s.needed - std::min(s.free, s.needed)) +
                       " on " + s.disk + ", or choose another disk.");
    c.buttons = {button(MoveAction::forget, "Choose another disk")};
    return c;
  }
  MoveCard operator()(const Move::Unsupported& s) const {
    MoveCard c;
    c.notice = warning(s.why);
    c.buttons = {button(MoveAction::forget, "Choose another disk")};
    return c;
  }
  MoveCard operator()(const Move::NeedsPermission& s) const {
    // The system has no privacy pane for disks here: the files' own permissions decide, so the
    // person makes the disk writable and checks again.
    MoveCard c;
    c.notice = warning("PELK DRIVE needs permission to write to " + s.disk +
                       ". Make it writable for you, then check again.");
    c.buttons = {button(MoveAction::checkAgain, "Check again", true)};
    return c;
  }
  MoveCard operator()(const Move::Ready& s) const {
    MoveCard c;
    c.line = "Ready. " + moveBytes(s.bytes) + " moves to " + s.disk + ". " + drive + " keeps working while it moves.";
    if (!s.note.empty()) c.notice = MoveNotice{s.note, NoticeTone::quiet};
    c.buttons = {button(MoveAction::forget, "Keep files where they are"),
                 button(MoveAction::move, "Move to " + s.disk, true)};
    return c;
  }
  MoveCard operator()(const Move::Moving& s) const {
    MoveCard c;
    // The moved count is held at the total, so the line can't claim more moved than there is to
    // move.
    c.line = "Moving to " + s.disk + ". " + moveBytes(std::min(s.done, s.total)) + " of " + moveBytes(s.total) +
             " moved." + timeLeft(s.minutesLeft) + " " + drive + " keeps working while it moves.";
    c.figures = true;
    // A paused move holds its bar still.
    c.meter = MoveMeter{moveFraction(s.done, s.total), MoveTint::onThisMac, !s.waiting};
    // The same field does two jobs: its presence stops the bar above, and its text becomes the
    // warning.
    if (s.waiting) c.notice = warning(*s.waiting);
    // Letting go is offered only when the state names something to let go of, and it comes before
    // Cancel move.
    if (s.letGo) c.buttons.push_back(button(MoveAction::letGo, "Let go of " + *s.letGo));
    c.buttons.push_back(button(MoveAction::cancelMove, "Cancel move"));
    return c;
  }
  MoveCard operator()(const Move::Cancelled& s) const {
    MoveCard c;
    // Until the cancel has settled the card has no buttons, just a faint live bar; Close arrives
    // with the success notice.
    if (s.settled) {
      c.notice = success("Cancelled. Everything is back on " + s.back + ". Nothing was lost.");
      c.buttons = {button(MoveAction::forget, "Close")};
    } else {
      c.line = "Cancelled. Files already moved are going back to " + s.back + ". " + drive + " keeps working.";
      c.meter = MoveMeter{moveFraction(s.done, s.total), MoveTint::inkFaint, true};
    }
    return c;
  }
  MoveCard operator()(const Move::Failed& s) const {
    MoveCard c;
    c.notice = warning("Nothing moved. " + drive + "\u2019s files are still on " + s.from + ", and still work. " + s.why);
    c.buttons = {button(MoveAction::forget, "Choose another disk")};
    return c;
  }
  MoveCard operator()(const Move::Done& s) const {
    MoveCard c;
    c.notice = success("Done. " + drive + " now keeps its files on " + s.disk + ".");
    c.buttons = {button(MoveAction::forget, "Close")};
    return c;
  }
  MoveCard operator()(const Move::Away& s) const {
    MoveCard c;
    c.notice = warning(awaySentence(s));
    // The first button switches between starting and stopping the use of this device, matching the
    // sentence above it. Check again is there either way.
    c.buttons = {s.usingThisDevice ? button(MoveAction::stopUsingThisDevice, "Stop using this device")
                                   : button(MoveAction::useThisDevice, "Use this device until it\u2019s back"),
                 button(MoveAction::awayCheckAgain, "Check again", true)};
    return c;
  }
};

}  // namespace

std::string_view rawValue(MoveAction action) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new action that has no name yet.
  switch (action) {
    case MoveAction::forget: return "forget";
    case MoveAction::checkAgain: return "checkAgain";
    case MoveAction::move: return "move";
    case MoveAction::letGo: return "letGo";
    case MoveAction::cancelMove: return "cancelMove";
    case MoveAction::useThisDevice: return "useThisDevice";
    case MoveAction::stopUsingThisDevice: return "stopUsingThisDevice";
    case MoveAction::awayCheckAgain: return "awayCheckAgain";
  }
  // Reached only by a value outside the enumerators.
  return "forget";
}

MoveCard moveCard(const models::MoveState& state, const std::string& drive) {
  // The title is set after the visit because the overloads leave it empty.
  MoveCard card = std::visit(Drawn{drive}, state);
  card.title = std::holds_alternative<Move::Away>(state) ? "Where it\u2019s kept" : "Moving this drive\u2019s files";
  return card;
}

std::string moveBytes(uint64_t bytes) {
  // Capped before the count is used as a signed number, where anything above the largest signed
  // value would turn negative.
  return byteCountText(std::min<uint64_t>(bytes, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
}

double moveFraction(uint64_t done, uint64_t total) {
  // Taking at least 1 as the total avoids dividing by zero: 0 of 0 gives 0. 5 of 10 gives 0.5, and
  // 10 of 10 gives 0.99.
  return std::min(static_cast<double>(done) / static_cast<double>(std::max<uint64_t>(total, 1)), 0.99);
}

std::string awaySentence(const Move::Away& away) {
  std::string sentence =
      away.usingThisDevice
          ? away.disk + " isn\u2019t connected. Using this device until it\u2019s back."
          : away.disk + " isn\u2019t connected. Files kept offline on it open from the cloud until it\u2019s back. "
                        "Nothing is lost.";
  // Without waiting saves the sentence ends here and no byte figure is shown.
  if (away.waitingFiles != 0)
    sentence += " " + std::to_string(away.waitingFiles) + " save" + (away.waitingFiles == 1 ? "" : "s") + " (" +
                moveBytes(away.waitingBytes) + ") wait on it to finish uploading. Plug it in to send them.";
  return sentence;
}

std::string moveDisk(const models::MoveState& state) {
  return std::visit(
      [](const auto& s) -> std::string {
        // Decided at compile time for each state type: one with a disk member gives its name, the
        // others give an empty string. A state that gains or loses that member changes the result
        // here with no edit.
        if constexpr (requires { s.disk; })
          return s.disk;
        else
          return "";
      },
      state);
}

}  // namespace pelk::app::views
