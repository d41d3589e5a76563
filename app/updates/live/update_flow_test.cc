// An update installed through the real program on a person's desktop, with the real daemon, SMB
// server and agent supervisor: pelk-update-scenario in namespaces of its own runs the program built
// with the test key from a copy signed with it, offers the next build on a loopback feed, and
// installs it from the tray's banner and the window's sheet, through the swap's stages, the
// exchange and the relaunch, to the drive mounted again with a file put before reading back; and,
// with a file held open on the drive, the sheet naming it and nothing swapped; and an exchange that
// fails put back, the old build running on with its drive; and the administrator's copy in /opt,
// where the person is not the administrator: the exchange done as root by pelk-update-swap through
// pkexec, refused by the administrator, or its password prompt left open, and put back; and the
// agents taken over by a second copy of the program, or by the installed copy moved elsewhere,
// their units rewritten and the drive back with its file. With
// PELK_PICTURES_OUT set, the scenario's pictures are copied there for people to look at.
#include <gtest/gtest.h>

#include "app/spine/testing/person_scenario_test.h"

namespace {

using pelk::spine::testing::runPersonScenario;

// A flow of the update's scenario: it installs, puts back or takes over, then relaunches and
// mounts again, so it is given longer than a person scenario's usual bound.
constexpr int kFlowSeconds = 540;

TEST(UpdateAsAPerson, TheBannersInstallNowSwapsInTheNextBuildAndTheDriveComesBackWithItsFile) {
  runPersonScenario(PELK_UPDATE_SCENARIO, "update",
                    {"the tray's banner reads version 0.2", "the window shows the sheet with Install now",
                     "the program starts again from the new copy", "the relaunched program says Updated to 0.2",
                     "Plan.txt reads back through the SMB server after the update"},
                    kFlowSeconds);
}

TEST(UpdateAsAPerson, AFileHeldOpenOnTheDriveIsNamedInTheSheetAndTheOldBuildKeepsRunning) {
  runPersonScenario(PELK_UPDATE_SCENARIO, "held", {"held: Work stays mounted"}, kFlowSeconds);
}

TEST(UpdateAsAPerson, AnExchangeThatFailsIsPutBackAndTheOldBuildRunsOnWithItsDrive) {
  runPersonScenario(PELK_UPDATE_SCENARIO, "refused", {"refused: the installed copy's mount is taken away"},
                    kFlowSeconds);
}

// The namespace's root half is the administrator: a tmpfs over /opt, a system bus of its own with
// polkit's authority, and a rule letting the person run the helper as root; all of it taken away.
TEST(UpdateAsAPerson, TheAdministratorsCopyInOptIsExchangedAsRootThroughPkexecAndTheDriveComesBack) {
  runPersonScenario(PELK_UPDATE_SCENARIO, "opt",
                    {"opt: the program's log has no error line from Install now on, the agents' stop aside",
                     "opt: the copy in /opt is build 2, root's", "the tmpfs over /opt is taken away"},
                    kFlowSeconds);
}

TEST(UpdateAsAPerson, TheAdministratorSayingNoPutsTheSwapBackInPkexecsWordsAndTheOldBuildRunsOn) {
  runPersonScenario(PELK_UPDATE_SCENARIO, "opt-refused",
                    {"opt-refused: no error line from Install now on but the refusal's own, the agents' stop aside",
                     "the tmpfs over /opt is taken away"},
                    kFlowSeconds);
}

// polkit's own textual agent asks for the administrator's password and nobody types it: after the
// program's 120 s the prompt counts as a no.
TEST(UpdateAsAPerson, TheAdministratorsPasswordPromptLeftOpenCountsAsANoAndTheOldBuildRunsOn) {
  runPersonScenario(PELK_UPDATE_SCENARIO, "opt-unanswered",
                    {"opt-unanswered: no error line from Install now on but the refusal's own, the agents' stop aside",
                     "the tmpfs over /opt is taken away"},
                    kFlowSeconds);
}

TEST(UpdateAsAPerson, ASecondCopyTakesTheAgentsOverAndTheDriveComesBackWithItsFile) {
  runPersonScenario(PELK_UPDATE_SCENARIO, "takeover", {"takeover: the save that waited uploads once the drive is back"},
                    kFlowSeconds);
}

TEST(UpdateAsAPerson, TheInstalledCopyMovedReconnectsFromItsNewPlaceOnceThePersonAnswers) {
  runPersonScenario(PELK_UPDATE_SCENARIO, "reconnect",
                    {"reconnect: the save that waited uploads once the drive is back"}, kFlowSeconds);
}

}  // namespace
