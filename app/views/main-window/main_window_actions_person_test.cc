// The window's actions used as a person would, through the real program, daemon and SMB server:
// pelk-window-scenario's second script signs in from the tray, opens the window on the first
// drive, mounts it from the folder's Mount, drops a file on its listing from a file manager's
// window through the X server's drag and drop, finds it listed and reads it back through smbclient,
// keeps an uploaded file offline from its row's menu and then makes it online only, restores a
// file saved twice from the versions sheet the inspector opens, and brings a deleted file back from
// the drive's Trash.
#include "app/views/main-window/testing/window_script_run.h"

namespace {

TEST(MainWindowActionsAsAPerson, DropKeepFreeRestoreAndPutBack) {
  // The sign-in, the uploads' first publication and the republished pin each wait on the daemon's
  // own cadence: the script is given more than the other person scripts.
  pelk::app::views::testing::runWindowScript("actions", "the program's log has no error line from the window's opening on",
                                             560);
}

}  // namespace
