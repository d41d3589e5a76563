// Handing drive places to the file manager: a stand-in FileManager1 on a private session bus gets
// the folder's or the item's URI; without it xdg-open gets the folder; the gate refuses what lies
// outside the drive or is gone, with the drive operations' sentences; only safe documents open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <filesystem>

#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/models/reveal_in_finder.h"
#include "app/views/tray/tray_drive_live.h"
#include "platform/desktop/testing/file_manager_stand_in.h"
#include "platform/files.h"

namespace pelk::app::views {
namespace {

namespace fs = std::filesystem;

// The drive here is a plain folder in the test's home, since the hand-off works on paths. What
// would go to xdg-open lands in `xdg`, and what the person would be told lands in `reports`.
class HandOff : public ::testing::Test, public mounting::testing::ScriptedSurroundings {
 protected:
  HandOff() {
    drive = home.join("drive");
    fs::create_directories(drive + "/Plates/shots");
    (void)platform::replace_file(drive + "/Plates/notes.txt", "notes\n");
    (void)platform::replace_file(drive + "/Plates/run.sh", "#!/bin/sh\necho hi\n");
    (void)platform::replace_file(drive + "/Plates/budget.xlsm", "PK");
    (void)platform::replace_file(drive + "/Plates/still.png", "\x89PNG");
    fs::create_directories(home.join("elsewhere"));
    // A link whose own path lies in the drive but whose target does not, for the gate to refuse.
    fs::create_symlink(home.join("elsewhere"), drive + "/out");
  }
  // No connection named "none" was ever opened, so Qt gives a disconnected one and each hand-off
  // falls through to the function that stands for xdg-open.
  desktop::FileManager withoutBus() {
    return desktop::FileManager(QDBusConnection(QStringLiteral("none")), [this](const std::string& t) { xdg.push_back(t); });
  }
  // Escapes nothing, so it matches only for paths made of characters a URI takes as they are.
  static std::string uri(const std::string& path) { return "file://" + path; }

  std::string drive;
  std::vector<std::string> xdg;
  std::vector<std::string> reports;
  Report report = [this](const std::string& s) { reports.push_back(s); };
};

TEST_F(HandOff, TheStandInGetsTheRightURIs) {
  desktop::testing::FileManagerOnBus standIn;
  ASSERT_EQ(standIn.why(), "");
  desktop::FileManager files(standIn.client(), [this](const std::string& t) { xdg.push_back(t); });

  // An empty list of names means the drive's own folder, which goes out as ShowFolders; a file
  // goes out as ShowItems, and so does run.sh, which is shown instead of opened.
  showInFinder(drive, {}, report, "Studio", files);
  showInFinder(drive, {"Plates", "notes.txt"}, report, "Studio", files);
  openItem(drive, {"Plates", "run.sh"}, report, "Studio", files);
  EXPECT_EQ(standIn.calls(), (std::vector<std::string>{"ShowFolders " + uri(drive), "ShowItems " + uri(drive + "/Plates/notes.txt"),
                                                       "ShowItems " + uri(drive + "/Plates/run.sh")}));
  EXPECT_TRUE(xdg.empty());
  EXPECT_TRUE(reports.empty());
}

TEST_F(HandOff, WithoutTheServiceXdgOpenGetsTheFolder) {
  const auto files = withoutBus();
  showInFinder(drive, {"Plates"}, report, "Studio", files);
  showInFinder(drive, {"Plates", "notes.txt"}, report, "Studio", files);
  // The two entries are equal because xdg-open cannot select a file: Plates is opened for itself,
  // and notes.txt falls back to the folder that holds it.
  EXPECT_EQ(xdg, (std::vector<std::string>{drive + "/Plates", drive + "/Plates"}));
}

TEST_F(HandOff, OnlySafeDocumentsOpen) {
  const auto files = withoutBus();
  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"notes.txt", true}, {"still.png", true}, {"run.sh", false}, {"budget.xlsm", false}};
  for (const auto& c : cases) {
    xdg.clear();
    openItem(drive, {"Plates", c.name}, report, "Studio", files);
    // Opened: xdg-open of the item; revealed instead: xdg-open of its folder.
    EXPECT_EQ(xdg, std::vector<std::string>{c.opens ? drive + "/Plates/" + c.name : drive + "/Plates"}) << c.name;
  }
  ::chmod((drive + "/Plates/notes.txt").c_str(), 0755);
  // The same file opened in the loop above, so the mode decides here and not the name. The chmod
  // has to come after the loop, or the first case would fail.
  EXPECT_FALSE(RevealInFinder::mayOpen(drive + "/Plates/notes.txt")) << "marked executable";
  EXPECT_TRUE(reports.empty());
}

// A document handed on to be opened that no program opens: xdg-open ends with a failure, and the
// drive operation says so, once, with what to do; one that opened, or a folder shown instead of
// a file that may not open, says nothing.
TEST_F(HandOff, ADocumentNothingOpensIsSaidOnce) {
  struct Case {
    const char* name;
    // What the scripted xdg-open ends with; 3 and 4 lead to the same sentence, so any detail in
    // the failure is not passed on.
    int status;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"notes.txt", 3,
       {"PELK DRIVE found no program on this computer that opens notes.txt, so install one that opens this kind "
        "of file, or open it from Files."}},
      {"still.png", 4,
       {"PELK DRIVE found no program on this computer that opens still.png, so install one that opens this kind "
        "of file, or open it from Files."}},
      {"notes.txt", 0, {}},
      {"run.sh", 3, {}},  // shown in its folder, not opened
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, int>> ran;
    const auto files = desktop::FileManager::toldHowItEnds(
        QDBusConnection(QStringLiteral("none")), [&](const std::string& target, std::function<void(int)> ended) {
          ran.emplace_back(target, c.status);
          // The callback may be empty when nobody wants the ending, and calling an empty
          // std::function throws.
          if (ended) ended(c.status);
        });
    reports.clear();
    openItem(drive, {"Plates", c.name}, report, "Studio", files);
    // One run even after a failure: the folder is not tried as a second choice.
    EXPECT_EQ(ran.size(), 1u) << c.name;
    EXPECT_EQ(reports, c.said) << c.name << " " << c.status;
  }
}

TEST_F(HandOff, RefusalsAndTheirSentences) {
  const auto files = withoutBus();
  const struct {
    // Dots are refused even where they lead back inside. For a drive at /tmp/h/drive the second
    // path is /x/../tmp/h/drive/Plates, which names the same folder as /tmp/h/drive/Plates, yet it
    // counts as outside.
    std::string path;
    // The drive's own folder passes only when this is true; the check after the loop repeats the
    // refused root with true and gets revealFolder.
    bool allowRoot;
    const char* reason;
  } gate[] = {
      {"relative/path", false, RevealInFinder::kOutside},
      {"/x/../" + drive.substr(1) + "/Plates", false, RevealInFinder::kOutside},
      {drive + "/Plates/../Plates", false, RevealInFinder::kOutside},
      {drive + "/out", false, RevealInFinder::kOutside},
      {drive, false, RevealInFinder::kOutside},
      {drive + "/gone.txt", false, RevealInFinder::kNotOnDisk},
  };
  for (const auto& g : gate) {
    const auto d = RevealInFinder::decide(g.path, {drive}, g.allowRoot);
    EXPECT_EQ(d.kind, RevealInFinder::Decision::Kind::refused) << g.path;
    EXPECT_EQ(d.reason, g.reason) << g.path;
  }
  EXPECT_EQ(RevealInFinder::decide(drive, {drive}, true).kind, RevealInFinder::Decision::Kind::revealFolder);

  showInFinder(drive + "-gone", {}, report, "Studio", files);
  showInFinder(drive, {"Plates", "gone.txt"}, report, "Studio", files);
  openItem(drive, {"Plates", "gone.txt"}, report, "Studio", files);
  // With no names given, the drive's name stands for the item too, hence Studio twice in the first
  // sentence. Showing and opening differ only in how the sentence ends.
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "Studio isn\u2019t in Studio on this device any more, so Files can\u2019t show it.",
                         "gone.txt isn\u2019t in Studio on this device any more, so Files can\u2019t show it.",
                         "gone.txt isn\u2019t in Studio on this device any more, so it can\u2019t open.",
                     }));
  EXPECT_TRUE(xdg.empty());
}

TEST_F(HandOff, OpenOrExplain) {
  mounting::SmbMount smb{mounting::testing::kDriveId, "Work", services()};
  std::vector<std::string> opened;
  auto open = [&](const std::string& p) { opened.push_back(p); };
  openOrExplain(smb, open, report, "Work");
  // The mount's own failure sentence now takes the place of the advice to press Mount.
  smb.setFailure({"The share is not listed yet.", false, false});
  openOrExplain(smb, open, report, "Work");
  EXPECT_EQ(reports, (std::vector<std::string>{"Work didn\u2019t mount, so it can\u2019t open yet. Press Mount to try again.",
                                               "Work didn\u2019t mount, so it can\u2019t open yet. The share is not listed yet."}));
  // Nothing here clears the failure or refreshes the mount by hand: being listed is enough for the
  // next call to open the folder.
  list(true);
  openOrExplain(smb, open, report, "Work");
  EXPECT_EQ(opened, std::vector<std::string>{mountPoint()});
}

}  // namespace
}  // namespace pelk::app::views

