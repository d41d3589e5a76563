// The window's sheets over inputs the test sets: which drive the versions sheet reads from and when
// it has no view, when its controller is kept and when made anew, what its closures reach, the
// invite sheet's sent state through sending and closing, the share sheet's placeholder and its
// way to the drive's access settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "app/views/main-window/window_sheets.h"

namespace pelk::app::views {
namespace {

const RootDrive kStudio{"d-1", "Studio", "drive-aaaaaaaa.sock", std::nullopt};
const RootDrive kStudioAgain{"d-1", "Studio", "drive-bbbbbbbb.sock", "/Volumes/pelk/d-1"};
const RootDrive kClips{"d-2", "Clips", "drive-cccccccc.sock", "/Volumes/pelk/d-2"};

VersionsSubject fileOn(const std::string& driveID, const std::string& path) {
  return VersionsSubject{"Studio", driveID, path, false, std::nullopt};
}

struct Made {
  std::string socket;
  bool mounted = false;
  bool online = false;
  std::string path;
};

// The window as the sheets read it, every call recorded.
struct Window {
  std::vector<RootDrive> drives{kClips, kStudio, kStudioAgain};
  std::optional<std::string> container = "/run/pelk";
  bool online = true;
  std::optional<TeamAccount> account = TeamAccount{"Atlas", "owner"};
  std::optional<InviteAnswer> answer;
  std::vector<Made> made;
  VersionsController::Changed changed;  // the last controller's
  int relists = 0;
  int asked = 0;  // the lists the controllers asked for (none is answered)
  std::vector<std::string> mounts;
  std::vector<std::pair<std::string, std::string>> invites;
  std::vector<std::string> accessOpened;  // the sheet that was up when the settings opened
  WindowSheets* sheets = nullptr;

  SheetInputs inputs() {
    SheetInputs in;
    in.drives = [this] { return drives; };
    in.container = [this] { return container; };
    in.online = [this] { return online; };
    in.relistQuietly = [this] { ++relists; };
    in.mount = [this](const std::string& id) { mounts.push_back(id); };
    in.account = [this] { return account; };
    in.inviteAnswer = [this] { return answer; };
    // As the account does, the last answer is forgotten the moment an invite is asked for.
    in.invite = [this](const std::string& email, const std::string& role) {
      answer.reset();
      invites.emplace_back(email, role);
    };
    in.driveRows = [] { return std::vector<MWDrive>{MWDrive{"d-1", "Studio"}}; };
    in.openDriveAccess = [this] { accessOpened.push_back(sheets->sheetName().toStdString()); };
    in.makeVersions = [this](VersionsSubject subject, std::string socket, bool mounted, bool on,
                             VersionsController::Changed changed) {
      made.push_back({socket, mounted, on, subject.path});
      this->changed = changed;
      VersionsController::Services quiet = VersionsController::live();
      quiet.worker = [this](std::function<void()>) { ++asked; };
      return std::make_unique<VersionsController>(std::move(subject), std::move(socket), mounted, on, std::move(changed),
                                                  quiet);
    };
    return in;
  }
};

class WindowSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override { sheets = std::make_unique<WindowSheets>(window.inputs()); window.sheets = sheets.get(); }
  void TearDown() override {
    sheets.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  Window window;
  std::unique_ptr<WindowSheets> sheets;
};

TEST_F(WindowSheetsTest, TheVersionsSheetReadsTheFirstDriveOfItsIdOrHasNoView) {
  const struct {
    const char* what;
    std::string driveID;
    bool container;
    std::optional<std::string> socket;
    bool mounted;
  } cases[] = {
      {"an id listed twice: the first, not mounted", "d-1", true, "/run/pelk/drive-aaaaaaaa.sock", false},
      {"a mounted drive", "d-2", true, "/run/pelk/drive-cccccccc.sock", true},
      {"a drive the list lacks", "d-9", true, std::nullopt, false},
      {"no container", "d-2", false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    window.made.clear();
    window.container = c.container ? std::optional<std::string>("/run/pelk") : std::nullopt;
    sheets->showVersions(fileOn(c.driveID, "/Film/clip.mov"));
    EXPECT_EQ(sheets->sheetName(), "versions") << c.what;
    EXPECT_EQ(sheets->hasView(), c.socket.has_value()) << c.what;
    EXPECT_EQ(sheets->versions() != nullptr, c.socket.has_value()) << c.what;
    if (c.socket) {
      ASSERT_EQ(window.made.size(), 1u) << c.what;
      EXPECT_EQ(window.made[0].socket, *c.socket) << c.what;
      EXPECT_EQ(window.made[0].mounted, c.mounted) << c.what;
      EXPECT_EQ(sheets->versionsMounted(), c.mounted) << c.what;
    } else {
      EXPECT_TRUE(window.made.empty()) << c.what;
    }
    sheets->close();
  }
}

TEST_F(WindowSheetsTest, AMissingDriveGivesAViewOnceTheListHasIt) {
  window.drives = {kClips};
  sheets->showVersions(fileOn("d-1", "/clip.mov"));
  EXPECT_FALSE(sheets->hasView());
  window.drives = {kClips, kStudioAgain};
  window.online = false;
  sheets->refresh();
  ASSERT_TRUE(sheets->hasView());
  ASSERT_EQ(window.made.size(), 1u);
  EXPECT_TRUE(window.made[0].mounted);
  EXPECT_FALSE(window.made[0].online);
  // The drive leaves the list: no view, and one made anew when it comes back.
  window.drives = {kClips};
  sheets->refresh();
  EXPECT_FALSE(sheets->hasView());
  EXPECT_EQ(sheets->sheetName(), "versions");
  window.drives = {kStudio};
  sheets->refresh();
  EXPECT_TRUE(sheets->hasView());
  EXPECT_EQ(window.made.size(), 2u);
  EXPECT_FALSE(sheets->versionsMounted());
}

TEST_F(WindowSheetsTest, TheControllerLastsWhileThePathStays) {
  sheets->showVersions(fileOn("d-1", "/Film/clip.mov"));
  VersionsController* first = sheets->versions();
  ASSERT_TRUE(first);
  // The same path, on a beat and from a new subject: kept.
  sheets->refresh();
  sheets->showVersions(VersionsSubject{"Studio", "d-1", "/Film/clip.mov", false, MWItem{7, "clip.mov"}});
  EXPECT_EQ(sheets->versions(), first);
  // Another path: a new one.
  sheets->showVersions(fileOn("d-1", "/Film/reel.mov"));
  VersionsController* second = sheets->versions();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->path(), "/Film/reel.mov");
  // Closed and opened again on the same path: a new one.
  sheets->dismiss();
  EXPECT_EQ(sheets->versions(), nullptr);
  EXPECT_FALSE(sheets->hasView());
  sheets->showVersions(fileOn("d-1", "/Film/reel.mov"));
  EXPECT_NE(sheets->versions(), second);
  // Through another sheet and back: a new one.
  VersionsController* third = sheets->versions();
  sheets->showInvite();
  sheets->showVersions(fileOn("d-1", "/Film/reel.mov"));
  EXPECT_NE(sheets->versions(), third);
  EXPECT_EQ(window.made.size(), 4u);
}

TEST_F(WindowSheetsTest, TheVersionsClosuresReachTheWindow) {
  sheets->showVersions(fileOn("d-2", "/Film/clip.mov"));
  sheets->mountVersionsDrive();
  EXPECT_EQ(window.mounts, std::vector<std::string>{"d-2"});
  // After a restore the browser lists its folder again, quietly.
  ASSERT_TRUE(window.changed);
  window.changed();
  EXPECT_EQ(window.relists, 1);
  window.online = false;
  sheets->refresh();
  EXPECT_FALSE(sheets->versionsOnline());
  // Mounting with no versions sheet up does nothing.
  sheets->close();
  sheets->mountVersionsDrive();
  EXPECT_EQ(window.mounts.size(), 1u);
}

// A change on a drive reaches the versions sheet up on that drive and no other: it reads its list
// again; with no sheet, another sheet or a sheet without a view nothing is asked.
TEST_F(WindowSheetsTest, AChangeOnItsDriveHasTheVersionsSheetReadAgain) {
  sheets->driveChanged("d-2");
  sheets->showVersions(fileOn("d-2", "/Film/clip.mov"));
  sheets->versions()->load();  // as the sheet does when it shows
  ASSERT_EQ(window.asked, 1);
  sheets->driveChanged("d-1");
  EXPECT_EQ(window.asked, 1);
  sheets->driveChanged("d-2");
  EXPECT_EQ(window.asked, 2);
  window.drives = {kStudio};
  sheets->refresh();
  ASSERT_FALSE(sheets->hasView());
  sheets->driveChanged("d-2");
  EXPECT_EQ(window.asked, 2);
  sheets->showInvite();
  sheets->driveChanged("d-2");
  sheets->close();
  sheets->driveChanged("d-2");
  EXPECT_EQ(window.asked, 2);
}

TEST_F(WindowSheetsTest, TheInviteSheetShowsOnlyItsOwnInvitesAnswer) {
  window.answer = InviteAnswer{"Invited bo@atlas.example.", true};
  sheets->showInvite();
  EXPECT_EQ(sheets->sheetName(), "invite");
  EXPECT_TRUE(sheets->hasView());
  EXPECT_FALSE(sheets->inviteFields().value("sent").isValid());
  EXPECT_EQ(sheets->inviteFields().value("org").toString(), "Atlas");
  EXPECT_EQ(sheets->inviteFields().value("sendable").toStringList(), (QStringList{"member", "admin"}));
  EXPECT_EQ(sheets->inviteFields().value("drives").toList().size(), 1);

  sheets->sendInvite("ana@atlas.example", "admin");
  EXPECT_TRUE(sheets->inviteSent());
  EXPECT_EQ(window.invites, (std::vector<std::pair<std::string, std::string>>{{"ana@atlas.example", "admin"}}));
  // The earlier invite's answer is not this one's: nothing shows until this one answers.
  EXPECT_FALSE(sheets->inviteFields().value("sent").isValid());
  window.answer = InviteAnswer{"Only the Owner invites an Admin. Nobody was invited.", false};
  EXPECT_EQ(sheets->inviteFields().value("sent").toString(), "Only the Owner invites an Admin. Nobody was invited.");
  EXPECT_TRUE(sheets->inviteFields().value("refused").toBool());

  // Dismissing keeps what was sent; the close clears it.
  window.answer = InviteAnswer{"Invited ana@atlas.example.", true};
  sheets->dismiss();
  EXPECT_TRUE(sheets->inviteSent());
  sheets->showInvite();
  EXPECT_TRUE(sheets->inviteFields().value("sent").isValid());
  sheets->close();
  EXPECT_EQ(sheets->sheetName(), "");
  EXPECT_FALSE(sheets->inviteSent());

  window.account.reset();
  sheets->showTransfer();
  EXPECT_EQ(sheets->transferFields().value("org").toString(), "your team");
  EXPECT_EQ(sheets->transferFields().value("phase").toString(), "unavailable");
  EXPECT_TRUE(sheets->transferFields().value("admins").toList().isEmpty());
  EXPECT_TRUE(sheets->transferFields().value("picked").isNull());
  // The sheet the window opens is the team module's view.
  EXPECT_EQ(sheets->viewNamed("TransferSheet"), QUrl("qrc:/qt-project.org/imports/Pelk/Team/TransferSheet.qml"));
}

TEST_F(WindowSheetsTest, TheSharePlaceholderAndItsWayToAccess) {
  sheets->showShare(ShareSubject{"Film", "Studio, Empty", MWKind::folder, 1, std::nullopt});
  EXPECT_EQ(sheets->sheetName(), "share");
  const QVariantMap share = sheets->shareFields();
  EXPECT_EQ(share.value("phase").toString(), "unavailable");
  EXPECT_EQ(share.value("subject").toMap().value("detail").toString(), "Studio, Empty");
  EXPECT_EQ(share.value("subject").toMap().value("kind").toString(), "folder");
  EXPECT_EQ(share.value("url").toString().size(), 23);
  EXPECT_TRUE(share.value("key").toString().endsWith(QChar(0x2026)));
  EXPECT_TRUE(sheets->inviteFields().isEmpty());

  sheets->openDriveAccess();
  EXPECT_EQ(sheets->sheetName(), "");
  // The sheet was gone by the time the settings opened.
  EXPECT_EQ(window.accessOpened, std::vector<std::string>{""});
}

}  // namespace
}  // namespace pelk::app::views
