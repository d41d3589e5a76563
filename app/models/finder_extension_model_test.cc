// The file-manager extension's status on the GUI thread, with a scripted answer and waits the test
// moves: one recheck while off, ended by the first on answer; the notice's lines; the return to
// the application after the settings button; and the live question over a folder standing for
// the places the install's file-manager step writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/account/testing/qt_loop.h"
#include "app/models/finder_extension_model.h"
#include "app/models/testing/manual_waits.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

using models::testing::ManualWaits;
using ms = std::chrono::milliseconds;
using Status = FinderExtensionModel::Status;

const std::string kTurnOn = "Turn on PELK DRIVE in Settings to get its right-click menu and badges in Files.";
const std::string kFromApplications =
    "Don't see PELK DRIVE there? Quit PELK DRIVE and open it from your Applications folder.";

class FinderExtension : public ::testing::Test {
 protected:
  void SetUp() override { account::testing::guiApp(); }
  std::unique_ptr<FinderExtensionModel> make(bool inApplications) {
    return std::make_unique<FinderExtensionModel>(
        inApplications,
        [this] {
          ++asked;
          return on;
        },
        [this] { ++opened; }, waits.factory());
  }
  ManualWaits waits;
  bool on = false;
  int asked = 0;
  int opened = 0;
};

TEST_F(FinderExtension, OnAtOnceLeavesNothingRunning) {
  on = true;
  auto model = make(true);
  EXPECT_EQ(model->status(), Status::unknown);
  EXPECT_TRUE(model->noticeLines().empty());
  model->refresh();
  EXPECT_EQ(model->status(), Status::enabled);
  EXPECT_FALSE(model->rechecking());
  EXPECT_TRUE(waits.running().empty());
  EXPECT_TRUE(model->noticeLines().empty());
}

TEST_F(FinderExtension, OneRecheckEveryFiveSecondsWhileOff) {
  auto model = make(true);
  for (int i = 0; i < 10; ++i) model->refresh();
  EXPECT_EQ(model->status(), Status::disabled);
  EXPECT_EQ(waits.running(), std::vector<ms>{ms(5000)});
  EXPECT_EQ(asked, 10);
  waits.advance(ms(4999));
  EXPECT_EQ(asked, 10);
  waits.advance(ms(1));
  EXPECT_EQ(asked, 11);
  waits.advance(ms(10000));
  EXPECT_EQ(asked, 13);
  EXPECT_EQ(waits.running(), std::vector<ms>{ms(5000)});
  // Turned on in Settings: the next recheck sees it and the recheck ends.
  on = true;
  waits.advance(ms(5000));
  EXPECT_EQ(model->status(), Status::enabled);
  EXPECT_FALSE(model->rechecking());
  EXPECT_TRUE(waits.running().empty());
  waits.advance(ms(60000));
  EXPECT_EQ(asked, 14);
  // Turned off again: a new recheck.
  on = false;
  model->refresh();
  EXPECT_EQ(waits.running(), std::vector<ms>{ms(5000)});
  // The model going ends its recheck.
  model.reset();
  EXPECT_TRUE(waits.running().empty());
  waits.advance(ms(60000));
  EXPECT_EQ(asked, 15);
}

TEST_F(FinderExtension, TheNoticesLines) {
  auto downloads = make(false);
  downloads->refresh();
  EXPECT_EQ(downloads->noticeLines(), (std::vector<std::string>{kTurnOn, kFromApplications}));
  EXPECT_EQ(downloads->noticeLineTexts().size(), 2);

  auto installed = make(true);
  installed->refresh();
  EXPECT_EQ(installed->noticeLines(), std::vector<std::string>{kTurnOn});
  // Coming back without pressing the button changes nothing.
  installed->applicationBecameActive();
  EXPECT_FALSE(installed->cameBackStillOff());
  installed->pressSettings();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(installed->pressed());
  installed->applicationBecameActive();
  EXPECT_TRUE(installed->cameBackStillOff());
  EXPECT_EQ(installed->noticeLines(), (std::vector<std::string>{kTurnOn, kFromApplications}));
  // Back with it on: the press and the return are forgotten.
  on = true;
  installed->applicationBecameActive();
  EXPECT_FALSE(installed->cameBackStillOff());
  EXPECT_FALSE(installed->pressed());
  EXPECT_TRUE(installed->noticeLines().empty());
}

// A temporary folder stands for the places the file-manager step installs to: the extension is
// on only when all of it is there and the program file names this copy's pelk-finder.
TEST_F(FinderExtension, TheLiveQuestionLooksAtWhatTheStepInstalled) {
  struct Case {
    const char* what;
    bool module;
    bool emblem;
    std::optional<std::string> names;  // the program file's text; none: no program file
    bool on;
  };
  pelk::testing::TempDir dir("finder-places");
  const std::string copy = dir.join("opt/pelkDrive");
  dir.write("opt/pelkDrive/bin/pelk-finder", "#!/bin/sh\n");
  dir.write("other/pelkDrive/bin/pelk-finder", "#!/bin/sh\n");
  std::filesystem::create_directory_symlink(dir.join("opt"), dir.join("linked"));
  const Case cases[] = {
      {"the whole step", true, true, copy + "/bin/pelk-finder\n", true},
      {"named through a link", true, true, dir.join("linked/pelkDrive/bin/pelk-finder") + "\n", true},
      {"never ran", false, false, std::nullopt, false},
      {"module alone", true, false, std::nullopt, false},
      {"no emblems", true, false, copy + "/bin/pelk-finder\n", false},
      {"no module", false, true, copy + "/bin/pelk-finder\n", false},
      {"nothing named", true, true, std::nullopt, false},
      {"an empty program file", true, true, "", false},
      {"another copy named", true, true, dir.join("other/pelkDrive/bin/pelk-finder") + "\n", false},
      {"a program that is gone", true, true, dir.join("gone/bin/pelk-finder") + "\n", false},
  };
  int at = 0;
  for (const Case& c : cases) {
    const std::string here = "places-" + std::to_string(at++);
    FinderExtensionModel::InstalledPlaces places{dir.join(here + "/extensions/libpelkdrive-nautilus.so"),
                                                 dir.join(here + "/hicolor/48x48/emblems/emblem-pelk-synced.png"),
                                                 dir.join(here + "/etc/finder-program"), copy + "/bin/pelk-finder"};
    if (c.module) dir.write(here + "/extensions/libpelkdrive-nautilus.so", "ELF");
    if (c.emblem) dir.write(here + "/hicolor/48x48/emblems/emblem-pelk-synced.png", "PNG");
    if (c.names) dir.write(here + "/etc/finder-program", *c.names);
    EXPECT_EQ(FinderExtensionModel::installedProbe(places)(), c.on) << c.what;
    // The model reads the same answer as its status.
    FinderExtensionModel model(true, FinderExtensionModel::installedProbe(places), [] {}, waits.factory());
    model.refresh();
    EXPECT_EQ(model.status(), c.on ? Status::enabled : Status::disabled) << c.what;
  }
}

TEST_F(FinderExtension, TheApplicationsFolders) {
  EXPECT_TRUE(FinderExtensionModel::runsFromApplications("/opt/pelkDrive", "/home/ann"));
  EXPECT_TRUE(FinderExtensionModel::runsFromApplications("/home/ann/.local/opt/pelkDrive", "/home/ann"));
  EXPECT_FALSE(FinderExtensionModel::runsFromApplications("/home/ann/Downloads/pelkDrive", "/home/ann"));
}

}  // namespace
}  // namespace pelk::app::models
