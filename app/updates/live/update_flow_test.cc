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
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/spine/mounting/testing/flow_walked.h"
#include "app/spine/mounting/testing/scenario_run.h"
#include "testing/temp_dir.h"

namespace {

using pelk::mounting::testing::expectFlowWalked;

TEST(UpdateAsAPerson, TheBannersInstallNowSwapsInTheNextBuildAndTheDriveComesBackWithItsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("update-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_UPDATE_SCENARIO, "update", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  for (const char* step : {"ok: the tray's banner reads version 0.2", "ok: the window shows the sheet with Install now",
                           "ok: the program starts again from the new copy", "ok: the relaunched program says Updated to 0.2",
                           "ok: Plan.txt reads back through the SMB server after the update"})
    EXPECT_NE(run.report.find(step), std::string::npos) << step;
}

TEST(UpdateAsAPerson, AFileHeldOpenOnTheDriveIsNamedInTheSheetAndTheOldBuildKeepsRunning) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("update-held-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_UPDATE_SCENARIO, "held", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "held", "Work stays mounted");
}

TEST(UpdateAsAPerson, AnExchangeThatFailsIsPutBackAndTheOldBuildRunsOnWithItsDrive) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("update-refused-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_UPDATE_SCENARIO, "refused", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "refused", "the installed copy's mount is taken away");
}

// The namespace's root half is the administrator: a tmpfs over /opt, a system bus of its own with
// polkit's authority, and a rule letting the person run the helper as root; all of it taken away.
TEST(UpdateAsAPerson, TheAdministratorsCopyInOptIsExchangedAsRootThroughPkexecAndTheDriveComesBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("update-opt-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_UPDATE_SCENARIO, "opt", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "opt", "the program's log has no error line from Install now on, the agents' stop aside");
  for (const char* step : {"ok: opt: the copy in /opt is build 2, root's", "ok: the tmpfs over /opt is taken away"})
    EXPECT_NE(run.report.find(step), std::string::npos) << step;
}

TEST(UpdateAsAPerson, TheAdministratorSayingNoPutsTheSwapBackInPkexecsWordsAndTheOldBuildRunsOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("update-opt-refused-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_UPDATE_SCENARIO, "opt-refused", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "opt-refused", "no error line from Install now on but the refusal's own, the agents' stop aside");
  EXPECT_NE(run.report.find("ok: the tmpfs over /opt is taken away"), std::string::npos);
}

// polkit's own textual agent asks for the administrator's password and nobody types it: after the
// program's 120 s the prompt counts as a no.
TEST(UpdateAsAPerson, TheAdministratorsPasswordPromptLeftOpenCountsAsANoAndTheOldBuildRunsOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("update-opt-unanswered-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_UPDATE_SCENARIO, "opt-unanswered", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "opt-unanswered",
                   "no error line from Install now on but the refusal's own, the agents' stop aside");
  EXPECT_NE(run.report.find("ok: the tmpfs over /opt is taken away"), std::string::npos);
}

TEST(UpdateAsAPerson, ASecondCopyTakesTheAgentsOverAndTheDriveComesBackWithItsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("update-takeover-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_UPDATE_SCENARIO, "takeover", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "takeover", "the save that waited uploads once the drive is back");
}

TEST(UpdateAsAPerson, TheInstalledCopyMovedReconnectsFromItsNewPlaceOnceThePersonAnswers) {
  if (::geteuid() != 0) GTEST_SKIP() << "namespaces and mounts need root";
  pelk::testing::TempDir work("update-reconnect-person");
  const auto run = pelk::mounting::testing::runMountScenario(PELK_UPDATE_SCENARIO, "reconnect", work.path(), 540);
  ASSERT_TRUE(run.status.has_value()) << "the scenario did not end in time\n" << run.report;
  std::printf("%s", run.report.c_str());
  if (const char* out = std::getenv("PELK_PICTURES_OUT"))
    (void)std::system(("cp " + work.path() + "/pictures/*.png '" + out + "'/").c_str());
  EXPECT_EQ(*run.status, 0) << run.output;
  expectFlowWalked(run.report, "reconnect", "the save that waited uploads once the drive is back");
}

}  // namespace
