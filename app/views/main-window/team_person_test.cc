// The team's people as a person meets them, through the real program at the gateway stand-in:
// pelk-window-scenario's team script signs Ana, the Owner, in and opens the workspace list's Team:
// the People tab lists her and Bo; Bo's card makes him a Guest through the confirmation, the
// stand-in asked once and the list reading "Guest"; the invite sheet invites a Member by address
// and says the stand-in's sentence; an Admin's invite asks for a fresh sign-in, played at the
// browser, and goes again with its token; General's guest count saved as 3 and read back; Plan's
// transfer still to come; Ana made a Member at the stand-in, and after a restart the Team page
// shows People alone.
#include "app/views/main-window/testing/window_script_run.h"

namespace {

TEST(TheTeamAsAPerson, PeopleFromTheStandInARoleChangedBehindTheConfirmationAndAMemberInvited) {
  pelk::app::views::testing::runWindowScript("team", "the program's log has no error line from the window's opening on");
}

}  // namespace
