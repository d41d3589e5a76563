// The first run as a person meets it, through the real program, daemon and SMB server:
// pelk-window-scenario's firstrun script on a fresh home with one drive opens the window from the
// tray on the first run's door, signs in from it at the gateway stand-in, reads the waiting card's
// code, and once approved goes through "You're in.", the storage card over this system's disks and
// the all-set card, whose Open in Files reaches the file manager; after a restart the window shows
// the shell. A second run, with no drive, founds an organisation from the who and name cards and
// ends in the new-drive sheet.
#include "app/views/main-window/testing/window_script_run.h"

namespace {

TEST(FirstRunAsAPerson, SignInFromTheDoorApprovedThenStorageAndAllSetOpenInFiles) {
  pelk::app::views::testing::runWindowScript("firstrun", "the program's log has no error line from the window's opening on");
}

TEST(FirstRunAsAPerson, FoundsAnOrganisationAndEndsInTheNewDriveSheet) {
  pelk::app::views::testing::runWindowScript("founding", "the program's log has no error line from the window's opening on");
}

}  // namespace
