// The diagnostics model on the GUI thread: the real collector writing its archive into the
// Downloads folder of a home of the test's, shown selected by a stand-in file manager on a private
// bus; collectors of the test's that record their arguments, fail, or wait until the test lets
// them end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/models/diagnostics_model.h"
#include "platform/desktop/testing/file_manager_stand_in.h"
#include "platform/desktop/process_run.h"
#include "app/account/testing/qt_loop.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

namespace fs = std::filesystem;
using account::testing::guiApp;
using account::testing::spinUntil;
using desktop::testing::LogCapture;
using Snapshot = DiagnosticsServices::Snapshot;



// Gives each test a temporary home and a temporary copy of the application, and points the
// environment at that home so that the real lookup of the Downloads folder ends up inside it.
// Tests write the collector script they need into the copy, then build a model over live services
// or over functions of their own.
class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    // The collector and the Downloads folder are found from the home; no user-dirs.dirs in it.
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home.join(".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", home.join(".local/share").c_str(), 1);
  }
  // Without a user-dirs.dirs file Qt falls back to Downloads under the home, which is the folder
  // named here.
  std::string downloads() const { return home.join("Downloads"); }
  // A copy whose collector is the given script.
  void collector(const std::string& body) const { copy.write("Resources/collect-diagnostics.sh", body); }
  // The snapshot function counts its calls in snapshots. It captures the fixture, so the services
  // must not outlive the test.
  DiagnosticsServices live(const desktop::FileManager& files) {
    return DiagnosticsServices::live(copy.path(), [this] { ++snapshots; return snapshot; }, files);
  }

  pelk::testing::TempDir home{"diag-home"};
  pelk::testing::TempDir copy{"diag-copy"};
  Snapshot snapshot{.daemonStatus = "Running", .mountStatus = "mounted"};
  int snapshots = 0;
};

// The whole path with the real script: the press, the background run, the note, the log, the call
// to the file manager, and then the archive's contents as tar lists them.
TEST_F(Diagnostics, TheArchiveLandsInDownloadsAndIsShownSelected) {
  // The collector this application ships, over a home with nothing of PELK DRIVE's in it.
  auto script = platform::read_file(PELK_COLLECTOR_SCRIPT);
  ASSERT_TRUE(script.ok());
  collector(*script);
  desktop::testing::FileManagerOnBus standIn;
  ASSERT_EQ(standIn.why(), "");
  spine::Safeguards safeguards;
  // A refusal is put in place first, so that the empty one found after the press proves that the
  // press cleared it.
  safeguards.refuse("an earlier refusal");
  DiagnosticsModel model(live(desktop::FileManager(standIn.client(), [](const std::string&) {})));
  EXPECT_EQ(model.note(), DiagnosticsModel::kAbout);
  LogCapture log;

  model.collectPressed(&safeguards);
  EXPECT_EQ(log.matching("pelkDrive[safeguard] default: collectDiagnostics: tier 0, no prompt").size(), 1u);
  EXPECT_EQ(safeguards.refusal(), "");
  // This cannot race with a quick script: the result reaches finish through the event loop, which
  // has not been spun since the press.
  EXPECT_TRUE(model.working());
  EXPECT_EQ(model.note(), "Collecting. This takes a few seconds.");
  // finish lowers the flag first but runs through in one go on this thread, so the note, the log
  // line and the showing are done as well when the wait ends.
  ASSERT_TRUE(spinUntil([&] { return !model.working(); }));

  std::vector<std::string> archives;
  for (const auto& entry : fs::directory_iterator(downloads())) archives.push_back(entry.path().string());
  // Exactly one entry also proves that the script left no working files in Downloads. The note is
  // printed on a mismatch because it carries the reason for a failed collection.
  ASSERT_EQ(archives.size(), 1u) << model.note();
  const std::string name = fs::path(archives[0]).filename().string();
  EXPECT_TRUE(name.starts_with("pelkDrive-diagnostics-") && name.ends_with(".tar.gz")) << name;
  EXPECT_EQ(model.note(), "Wrote " + name + " to Downloads. Open it and read manifest.txt before you send it.");
  EXPECT_EQ(log.matching("pelkDrive[host] default: diagnostics bundle written, paths kept").size(), 1u);
  // Comparing the whole list checks the number of calls too: one ShowItems, with the archive as a
  // file URL.
  EXPECT_EQ(standIn.calls(), std::vector<std::string>{"ShowItems file://" + archives[0]});
  EXPECT_EQ(snapshots, 1);
  // The manifest the note sends the person to is in the archive and names every other file.
  const desktop::ProcessOutput listed = desktop::runProcessReadingBoth("/usr/bin/tar", {"-tzf", archives[0]});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The archive's files sit in a folder named like the archive itself without ".tar.gz", so the
  // paths inside are built from that name.
  const std::string folder = name.substr(0, name.size() - std::string(".tar.gz").size());
  const desktop::ProcessOutput manifest =
      desktop::runProcessReadingBoth("/usr/bin/tar", {"-xOzf", archives[0], folder + "/manifest.txt"});
  ASSERT_EQ(manifest.status, 0) << manifest.err << "\n" << listed.out;
  for (const char* file : {"daemon.log", "adapter.log", "app.log", "snapshot.txt", "drives.txt", "config", "versions.txt"}) {
    EXPECT_NE(listed.out.find(folder + "/" + file), std::string::npos) << file;
    // The line feed before the name and the space after it pin the match to the start of a
    // manifest line, so that a short name such as "config" is not found in the middle of other
    // text.
    EXPECT_NE(manifest.out.find(std::string("\n") + file + " "), std::string::npos) << file << " in\n" << manifest.out;
  }
  EXPECT_NE(manifest.out.find("File paths: kept as they were."), std::string::npos);
}

TEST_F(Diagnostics, HidePathsAsksTheCollectorToRemoveThem) {
  // Records its arguments beside the archive it makes.
  collector(
      "mkdir -p \"$HOME/Downloads\"\n"
      "echo \"$@\" >\"$HOME/arguments\"\n"
      "touch \"$HOME/Downloads/bundle.tar.gz\"\n"
      "echo \"$HOME/Downloads/bundle.tar.gz\"\n");
  // flag is what has to follow the snapshot's ".txt" in the recorded arguments, and line is the
  // end of the log line. With hide off the arguments end in ".txt", with it on in ".txt
  // --redact-paths".
  const struct {
    bool hide;
    const char* flag;
    const char* line;
  } cases[] = {{false, "", "paths kept"}, {true, " --redact-paths", "paths redacted"}};
  for (const auto& c : cases) {
    std::vector<std::string> shown;
    DiagnosticsServices services = live(desktop::FileManager(QDBusConnection(QStringLiteral("none")), {}));
    // Replaces the live function, so the file manager made above is not asked to show anything.
    // shown is declared before the model and so outlives it.
    services.show = [&](const std::string& archive) { shown.push_back(archive); };
    DiagnosticsModel model(std::move(services));
    model.setHidePaths(c.hide);
    LogCapture log;
    model.collectPressed(nullptr);
    ASSERT_TRUE(spinUntil([&] { return !model.working(); }));
    auto arguments = platform::read_file(home.join("arguments"));
    ASSERT_TRUE(arguments.ok());
    EXPECT_TRUE(arguments->starts_with("--snapshot ")) << *arguments;
    // echo joins the arguments with single spaces and adds a line feed, hence the exact ending
    // looked for.
    EXPECT_TRUE(arguments->ends_with(std::string(".txt") + c.flag + "\n")) << *arguments;
    EXPECT_EQ(log.matching(std::string("diagnostics bundle written, ") + c.line).size(), 1u) << c.line;
    EXPECT_EQ(model.note(), "Wrote bundle.tar.gz to Downloads. Open it and read manifest.txt before you send it.");
    EXPECT_EQ(shown, std::vector<std::string>{downloads() + "/bundle.tar.gz"});
  }
}

// Each case must give the same reason in the note and in the log, and must not reach show.
TEST_F(Diagnostics, AFailingCollectorSaysWhyAndShowsNothing) {
  const struct {
    const char* script;  // none: the copy has no collector
    std::string why;
  } cases[] = {
      {"echo 'Downloads is full' >&2\nexit 3\n", "Downloads is full"},
      {"exit 4\n", "the collector exited 4"},
      {"exit 0\n", "the collector exited 0"},  // exited 0 but named no archive
      {nullptr, "this build has no collect-diagnostics.sh in its Resources"},
  };
  for (const auto& c : cases) {
    // Removed before each case, so that the last one does not find the script of the case before
    // it. Removing a file that is not there only returns false, as in the first round.
    fs::remove(copy.join("Resources/collect-diagnostics.sh"));
    if (c.script) collector(c.script);
    std::vector<std::string> shown;
    DiagnosticsServices services = live(desktop::FileManager(QDBusConnection(QStringLiteral("none")), {}));
    services.show = [&](const std::string& archive) { shown.push_back(archive); };
    DiagnosticsModel model(std::move(services));
    LogCapture log;
    model.collectPressed(nullptr);
    ASSERT_TRUE(spinUntil([&] { return !model.working(); }));
    EXPECT_EQ(model.note(), "Could not collect diagnostics: " + c.why);
    EXPECT_EQ(log.matching("pelkDrive[host] error: diagnostics failed: " + c.why).size(), 1u) << c.why;
    EXPECT_TRUE(shown.empty()) << c.why;
  }
}

// The collector waits on a gate that the test holds, so the second press is certain to come while
// the first collection is still running.
TEST_F(Diagnostics, OneCollectionAtATimeWithHidePathsReadAtItsStart) {
  std::promise<void> letGo;
  // Shared, because a std::function needs a callable that can be copied and a plain future can
  // only be moved.
  std::shared_future<void> gate = letGo.get_future().share();
  // Atomic, because the collector writes these on a background thread while the test reads them on
  // its own.
  std::atomic<int> runs = 0;
  // Starts as true, so that the false expected at the end can only have come from the collector's
  // argument.
  std::atomic<bool> redacted = true;
  DiagnosticsServices services;
  services.snapshot = [this] { ++snapshots; return snapshot; };
  services.collect = [&, gate](const Snapshot&, bool redact) -> DiagnosticsServices::Outcome {
    ++runs;
    redacted = redact;
    gate.wait();
    // The file need not exist: no show function is set, and the model only cuts the name out of
    // the path.
    return std::string("/somewhere/Downloads/bundle.tar.gz");
  };
  DiagnosticsModel model(std::move(services));
  int workingChanges = 0;
  QObject::connect(&model, &DiagnosticsModel::workingChanged, [&] { ++workingChanges; });
  LogCapture log;
  model.collectPressed(nullptr);
  // Changed between the two presses: the running collection has to keep the value it read at its
  // start, and the second press must not start one with the new value.
  model.setHidePaths(true);
  model.collectPressed(nullptr);
  // The collector starts on another thread at some later moment, so its first run is waited for
  // and not assumed.
  ASSERT_TRUE(spinUntil([&] { return runs == 1; }));
  EXPECT_TRUE(model.working());
  letGo.set_value();
  ASSERT_TRUE(spinUntil([&] { return !model.working(); }));
  // Gives events that are still queued a chance to arrive before the counts are checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(redacted);
  // One change when the collection starts and one when it ends; a second collection would add two
  // more.
  EXPECT_EQ(workingChanges, 2);
  EXPECT_EQ(log.matching("diagnostics bundle written, paths kept").size(), 1u);
  EXPECT_EQ(model.note(), "Wrote bundle.tar.gz to Downloads. Open it and read manifest.txt before you send it.");
  // The note stays until the next collection.
  EXPECT_TRUE(model.hidePaths());
}

}  // namespace
}  // namespace pelk::app::views
