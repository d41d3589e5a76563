// What the main window says in its alert column, above the content: the current drive refused by
// the service, the signed-in session ended, a safeguard's refusal with its "Dismiss", the login
// agents down, and the disk-room banner and the file manager extension's notice, which show
// themselves when they have something to say. The root view reads its models into AlertInputs;
// the column is shown only when one of the lines will say something.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>

#include "app/spine/daemon/drive_records.h"

namespace pelk::app::views {

struct AlertInputs {
  // The signed-in session has ended, as the account and the drive list tell it together.
  bool sessionEnded = false;
  // A safeguard question is open: its card shows the refusal instead of the column.
  bool questionOpen = false;
  // The safeguards' last refusal; empty for none.
  std::string refusal;
  // The reach of the drive the window shows; none without a drive, a mount or a reach.
  std::optional<Reach> currentReach;
  // The disk-room banner's sentence; none when the room has nothing to say.
  std::optional<std::string> roomMessage;
  // The file manager extension is switched off.
  bool extensionOff = false;
  // The agents' status line while one of them is down (it names what to do); none while they run.
  std::optional<std::string> agentsDown;
};

// The lines that may say something, in the column's order; the disk-room banner and the
// extension's notice always follow them.
struct AlertLines {
  std::optional<Reach> reach;          // the reach line, with its sign-in action
  bool sessionEnded = false;           // the session-ended line, with its sign-in action
  std::optional<std::string> refusal;  // the refusal line with "Dismiss"
  std::optional<std::string> agents;   // the agents' status line while one is down
  bool operator==(const AlertLines&) const = default;
};

// The lines for a reach to show, whether the session ended and the refusal to show: the
// session-ended line only when the reach line does not already ask for sign-in.
AlertLines alertLines(const std::optional<Reach>& reach, bool sessionEnded, const std::optional<std::string>& refusal);

// The column, or none when nothing would be said. Only a drive refused for trouble (denied, but not
// for having signed out) is passed on as the reach; the refusal shows only while no question is
// open.
std::optional<AlertLines> alertColumn(const AlertInputs& in);

}  // namespace pelk::app::views
