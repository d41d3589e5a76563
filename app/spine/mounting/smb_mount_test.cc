// SmbMount's result codes and sentences, each case a scripted mount tool on a real terminal where
// a real server cannot show the case (a hang, an exit status of its own), and scripted places.
#include "app/spine/mounting/smb_mount.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include "app/spine/mounting/adapter_restart.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/eject/eject_approval.h"

#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

using namespace std::string_literals;

constexpr const char* kId = "01hzx3q9k7abcdefghjkmnpqrs";
const std::string kPassword = "0123456789abcdef0123456789abcdef";

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "mounting_smb_mount_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a = new QCoreApplication(argc, argv);
  return *a;
}

// A mount tool that prompts, keeps what was typed, says `out` and exits with `code`; "hang" makes
// it wait for ever after the prompt.
std::string scriptedTool(const pelk::testing::TempDir& dir, const std::string& out, int code, bool hang = false) {
  const std::string path = dir.path() + "/tool";
  std::string script = "#!/bin/sh\nprintf 'Authentication Required\\r\\nPassword: '\nread typed\n"
                       "printf '%s' \"$typed\" > '" + dir.path() + "/typed'\n";
  if (hang) script += "exec sleep 1000\n";
  script += "printf '%s\\n' '" + out + "'\nexit " + std::to_string(code) + "\n";
  EXPECT_TRUE(platform::replace_file(path, script, 0700));
  return path;
}

class Mounting : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(places.shared().claim_group());
    ASSERT_TRUE(platform::make_private_folder(places.smbFolder()));
    ASSERT_TRUE(platform::replace_file(places.smbPass(), kPassword + "\n"));
    ASSERT_TRUE(platform::replace_file(places.smbShares(), std::string(kId) + "\0Work\0"s));
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  }
  // Background work of a mount (the sidebar row, the icon wait) uses this fixture's state.
  void TearDown() override {
    backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    smb.reset();
  }

  // A mount over the tool and the terminal runner given.
  void make(const std::string& tool, std::function<desktop::TerminalOutcome(const desktop::TerminalRun&)> terminal = {}) {
    desktop::Mounter::Tools tools;
    tools.gio = tool;
    tools.terminal = [&, terminal](const desktop::TerminalRun& run) {
      ++tool_runs;
      return terminal ? terminal(run) : desktop::runOnTerminal(run);
    };
    tools.shares = [this] { return shares; };
    tools.sleep_ms = [](int) {};
    mounter.emplace(desktop::MountRoute::desktop, tools);
    MountServices s(places);
    s.mounter = &*mounter;
    s.mountRoot = root;
    s.uid = 1000;
    s.suitePaths = [this] { return listed; };
    s.shares = [this] { return shares; };
    s.daemon = [] { return nullptr; };
    s.waitForIcon = [](const std::string&) { return true; };
    s.sleep_ms = [this](int ms) { now += ms; };
    s.now_ms = [this] { return now; };
    s.serverDown = serverDown;
    smb.reset();
    smb.emplace(kId, "Work", s);
  }

  // Mounts once with the tool and the terminal runner given, and answers the code.
  int32_t mountWith(const std::string& tool, bool retrying = false,
                    std::function<desktop::TerminalOutcome(const desktop::TerminalRun&)> terminal = {}) {
    make(tool, std::move(terminal));
    int32_t code = 99999;
    QEventLoop loop;
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    smb->mount(retrying, [&](int32_t c) {
      code = c;
      loop.quit();
    });
    if (code == 99999) loop.exec();
    return code;
  }

  // The Mount button's press on the mount made last; answers the code mountEnded carries.
  int32_t press() {
    int32_t code = 99999;
    QEventLoop loop;
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    auto ended = QObject::connect(&*smb, &SmbMount::mountEnded, &loop, [&](int c) {
      code = c;
      loop.quit();
    });
    smb->mountNow();
    if (code == 99999) loop.exec();
    QObject::disconnect(ended);
    return code;
  }

  pelk::testing::TempDir home;
  pelk::testing::TempDir tools_dir;
  desktop::AppPlaces places = desktop::AppPlaces::forHome(home.path(), home.path() + "/run");
  const std::string runtime = home.path() + "/run";
  const std::string root = runtime + "/pelk";
  std::vector<std::string> listed;
  std::vector<desktop::MountedShare> shares;
  int tool_runs = 0;
  int64_t now = 0;
  std::optional<desktop::Mounter> mounter;
  std::optional<SmbMount> smb;
  std::function<std::optional<std::string>()> serverDown;
};

TEST_F(Mounting, TheToolsOutcomesAsCodesAndSentences) {
  struct Case {
    const char* what;
    std::string out;
    int exit;
    int32_t code;
    std::string status;
  };
  const Case cases[] = {
      {"refused", "gio: smb://x/: Failed to mount Windows share: Connection refused", 2, 61,
       "Mount failed: gio: smb://x/: Failed to mount Windows share: Connection refused"},
      {"no such share", "gio: Failed to mount Windows share: No such file or directory", 2, 2,
       "Mount failed: gio: Failed to mount Windows share: No such file or directory"},
      {"its own status", "usage trouble", 64, 64, "Mount failed: usage trouble"},
      {"exit 0 but never listed", "", 0, 5,
       "Mount failed: the drive's folder did not appear. Press Mount to try again; if it still does not, check that "
       "gvfs-fuse is installed."},
  };
  for (const auto& c : cases) {
    const int32_t code = mountWith(scriptedTool(tools_dir, c.out, c.exit));
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(smb->status(), c.status) << c.what;
    EXPECT_FALSE(smb->working()) << c.what;
    // The password went to the prompt, and nowhere into what the mount says.
    EXPECT_EQ(*platform::read_file(tools_dir.path() + "/typed"), kPassword) << c.what;
    EXPECT_EQ(smb->status().find(kPassword), std::string::npos);
  }
}

TEST_F(Mounting, AToolThatHangsIsKilledAtItsDeadline) {
  // The deadline's clock jumps 5 s a look, so the 15 s pass in a few polls.
  auto fast = [](const desktop::TerminalRun& run) {
    desktop::TerminalRun r = run;
    auto t = std::make_shared<int64_t>(0);
    r.clock_ms = [t] { return *t += 5000; };
    return desktop::runOnTerminal(r);
  };
  EXPECT_EQ(mountWith(scriptedTool(tools_dir, "", 0, true), false, fast), 60);
  EXPECT_EQ(smb->status(),
            "Mount failed: it did not finish in 15s. The SMB server may be busy; press Mount to try again in a moment.");
}

TEST_F(Mounting, NoTerminalIsMinusOne) {
  auto none = [](const desktop::TerminalRun&) {
    desktop::TerminalOutcome o;
    o.code = -1;
    o.start_error = "No such device";
    return o;
  };
  EXPECT_EQ(mountWith("/nonexistent", false, none), -1);
  EXPECT_EQ(smb->status(), "Mount failed: the connection could not be started: No such device");
}

TEST_F(Mounting, NotReadyYetIsTwoAndRunsNothing) {
  const std::string tool = scriptedTool(tools_dir, "", 0);
  ::unlink(places.smbPass().c_str());
  EXPECT_EQ(mountWith(tool, false), 2);
  EXPECT_EQ(smb->status(), "Not ready to mount yet. Try Mount again in a moment.");
  EXPECT_EQ(mountWith(tool, true), 2);
  EXPECT_EQ(smb->status(), "Connecting\u2026");
  ASSERT_TRUE(platform::replace_file(places.smbPass(), " \n"));
  EXPECT_EQ(mountWith(tool, true), 2);

  ASSERT_TRUE(platform::replace_file(places.smbPass(), kPassword));
  ASSERT_TRUE(platform::replace_file(places.smbShares(), "zzzzzzzzzzzzzzzzzzzzzzzzzz\0Other\0"s));
  desktop::testing::LogCapture log;
  EXPECT_EQ(mountWith(tool, false), 2);
  EXPECT_EQ(log.matching("Work: the adapter lists no share for drive "s + kId + " yet").size(), 1u);
  EXPECT_EQ(tool_runs, 0);
}

// A mount that finds the SMB server serving nothing (no password, no share, a refused
// connection) says, once the manager has answered, why the server is down in its own words; while
// it runs or is starting again the mount's own sentence stands.
TEST_F(Mounting, WhileTheServerIsDownAMountSaysWhy) {
  const std::string refused = "gio: smb://WORKGROUP;bench@127.0.0.1:14459/Work/: Failed to mount Windows share: "
                              "Connection refused";
  const std::string why = "bind 127.0.0.1:14459: Address already in use";
  const struct {
    const char* serving;
    std::optional<std::string> down;
    int32_t code;
    std::string status;
  } cases[] = {
      {"no password", why, 2, "Mount failed: the SMB server is not running: " + why},
      {"no share", why, 2, "Mount failed: the SMB server is not running: " + why},
      {"refused", why, 61, "Mount failed: the SMB server is not running: " + why},
      {"no password", std::nullopt, 2, "Not ready to mount yet. Try Mount again in a moment."},
      {"refused", std::nullopt, 61, "Mount failed: " + refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.serving) + (c.down ? ", down" : ", running"));
    ASSERT_TRUE(platform::replace_file(places.smbPass(), kPassword + "\n"));
    ASSERT_TRUE(platform::replace_file(places.smbShares(), std::string(kId) + "\0Work\0"s));
    if (std::string(c.serving) == "no password") ::unlink(places.smbPass().c_str());
    if (std::string(c.serving) == "no share") {
      ASSERT_TRUE(platform::replace_file(places.smbShares(), ""));
    }
    int asked = 0;
    serverDown = [&asked, down = c.down] {
      ++asked;
      return down;
    };
    EXPECT_EQ(mountWith(scriptedTool(tools_dir, refused, 2), false), c.code);
    // The manager is asked off the GUI thread; its answer comes back to it.
    backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(smb->status(), c.status);
  }
}

TEST(LastStartFailure, TheLastErrorLineOfTheServersLogUnquoted) {
  const struct {
    std::string log;
    std::optional<std::string> failure;
  } cases[] = {
      {"", std::nullopt},
      {"pelkos-smb: waiting for the daemon\npelkDrive share: localhost:14459/Work, \n", std::nullopt},
      {"pelkos-smb: starting\nError: \"bind 127.0.0.1:14459: Address already in use\"\n",
       "bind 127.0.0.1:14459: Address already in use"},
      {"Error: \"first\"\nok\nError: \"the share \\\"Work\\\" could not be read\"",
       "the share \"Work\" could not be read"},
      {"an Error: \"in the middle\" of a line\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lastStartFailure(c.log), c.failure) << c.log;
}

// The mount point is the person's own to make: no administrator is asked, and what stands in its
// way is said so that the person can clear it.
TEST_F(Mounting, ARefusedMountPointAndNoFreeLoopbackFormStopBeforeTheTool) {
  const std::string tool = scriptedTool(tools_dir, "", 0);
  const std::string point = root + "/" + kId;
  struct Case {
    const char* what;
    std::function<void()> lay;
    std::string status;
  };
  const std::vector<Case> cases{
      {"no runtime folder", [&] { ASSERT_EQ(::rmdir(runtime.c_str()), 0); },
       "Mount failed: there is no runtime folder for this session: " + runtime + " does not exist"},
      {"the root is a link",
       [&] {
         ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
         ASSERT_EQ(::symlink(home.path().c_str(), root.c_str()), 0);
       },
       "Mount failed: " + root + " is not a folder"},
      {"a folder of files where the link goes",
       [&] {
         ASSERT_EQ(::unlink(root.c_str()), 0);
         ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
         ASSERT_EQ(::mkdir(point.c_str(), 0700), 0);
         ASSERT_TRUE(platform::replace_file(point + "/notes.txt", "mine"));
       },
       "Mount failed: " + point + " is in the way of the drive's mount point; move it somewhere else and mount again"},
  };
  for (const auto& c : cases) {
    c.lay();
    EXPECT_EQ(mountWith(tool), 13) << c.what;
    EXPECT_EQ(smb->status(), c.status) << c.what;
  }
  ASSERT_EQ(::unlink((point + "/notes.txt").c_str()), 0);

  for (auto form : kLoopbackHostNames) shares.push_back({"/mnt/" + std::string(form), std::string(form), 445, "ann", "x"});
  EXPECT_EQ(mountWith(tool), 16);
  EXPECT_EQ(smb->status(), "Mount failed: every loopback name already has an SMB session");
  EXPECT_FALSE(smb->working());
  EXPECT_EQ(tool_runs, 0);
}

TEST_F(Mounting, AnIdThatIsNoDriveIdRunsNothing) {
  MountServices s(places);
  desktop::Mounter m(desktop::MountRoute::desktop, {});
  s.mounter = &m;
  s.mountRoot = root;
  s.suitePaths = [] { return std::vector<std::string>{}; };
  s.shares = [] { return std::vector<desktop::MountedShare>{}; };
  const std::string bad = "../../etc'x";
  ASSERT_TRUE(platform::replace_file(places.smbShares(), bad + "\0Work\0"s));
  SmbMount mount(bad, "Work", s);
  int32_t code = 0;
  mount.mount(false, [&](int32_t c) { code = c; });
  EXPECT_EQ(code, 13);
  EXPECT_EQ(mount.status(), "Mount failed: ../../etc'x is not a drive id");
  EXPECT_EQ(::access(root.c_str(), F_OK), -1);
}

// The beat refreshes a mount's state every few seconds: its status is logged when it changes, not
// at every refresh.
TEST_F(Mounting, AStatusIsLoggedAsItChangesNotAtEachRefresh) {
  make(scriptedTool(tools_dir, "", 0));
  desktop::testing::LogCapture log;
  for (int i = 0; i < 3; ++i) smb->refreshState();
  listed = {root + "/" + kId};
  for (int i = 0; i < 3; ++i) smb->refreshState();
  listed.clear();
  for (int i = 0; i < 3; ++i) smb->refreshState();
  EXPECT_EQ(log.matching("Work: Not mounted").size(), 1u);
  EXPECT_EQ(log.matching("Work: Mounted").size(), 1u);
  EXPECT_EQ(smb->status(), "Not mounted");
}

TEST_F(Mounting, AMountAlreadyListedRunsNothing) {
  listed = {root + "/" + kId};
  EXPECT_EQ(mountWith(scriptedTool(tools_dir, "", 0)), 0);
  EXPECT_EQ(smb->status(), "Mounted");
  EXPECT_EQ(smb->statusText(), (StatusLine{"Mounted", 1}));
  EXPECT_EQ(tool_runs, 0);
}

// A mount that runs ends the eject before it: the eject's mark for this mount point goes, as the SMB
// server holds every save under it. A mount that finds the share already there leaves it: an eject
// may be under way.
TEST_F(Mounting, AMountThatRunsTakesTheLastEjectsMarkAway) {
  const std::string point = root + "/" + kId;
  const std::string mark = ejectMarkPath(places.stage(), point);
  struct Case {
    const char* what;
    bool listedBefore;
    bool markKept;
  };
  for (const Case& c : {Case{"mounted by the tool", false, false}, Case{"already mounted", true, true}}) {
    ASSERT_TRUE(platform::make_private_folder(places.stage()).ok());
    ASSERT_TRUE(platform::make_private_folder(platform::folder_of(mark)).ok());
    ASSERT_TRUE(platform::replace_file(mark, "", 0600).ok());
    listed = c.listedBefore ? std::vector<std::string>{point} : std::vector<std::string>{};
    make(scriptedTool(tools_dir, "", 0), [&](const desktop::TerminalRun& run) {
      desktop::TerminalOutcome out = desktop::runOnTerminal(run);
      listed = {point};
      return out;
    });
    EXPECT_EQ(press(), 0) << c.what;
    EXPECT_EQ(::access(mark.c_str(), F_OK) == 0, c.markKept) << c.what;
  }
}

// What a failed mount says stays said (in the status, which is the line of the drive's row in the
// tray and the main window, and in the failure memo, which the main window's bar shows) through
// every re-read of the mount, until the person mounts again, which clears it while the attempt
// runs, or a mount succeeds.
TEST_F(Mounting, AFailureIsSaidForAsLongAsItStands) {
  const std::string refused = "gio: Failed to mount Windows share: Connection refused";
  const std::string denied = "gio: Failed to mount Windows share: Permission denied";
  struct Step {
    const char* what;
    std::string out;
    int exit;
    bool lists;  // the share is listed once the tool has ended
    int32_t code;
    std::string status;
    std::optional<std::string> failure;
  };
  const std::vector<Step> steps{
      {"a mount fails", refused, 2, false, 61, "Mount failed: " + refused, "Mount failed: " + refused},
      {"mounting again fails otherwise", denied, 13, false, 13, "Mount failed: " + denied, "Mount failed: " + denied},
      {"mounting again works", "", 0, true, 0, "Mounted", std::nullopt},
  };
  const std::string point = root + "/" + kId;
  bool lists = false;
  make(scriptedTool(tools_dir, "", 0), [&](const desktop::TerminalRun& run) {
    desktop::TerminalOutcome out = desktop::runOnTerminal(run);
    if (lists) listed = {point};
    return out;
  });
  // What the row shows once the attempt is under way: the busy line, and no failure of before.
  std::vector<std::string> busy_lines;
  std::vector<std::optional<std::string>> busy_failures;
  QObject::connect(&*smb, &SmbMount::workingChanged, [&] {
    if (!smb->working()) return;
    busy_lines.push_back(smb->statusText().text);
    busy_failures.push_back(smb->failure().failure);
  });
  for (const auto& st : steps) {
    (void)scriptedTool(tools_dir, st.out, st.exit);
    lists = st.lists;
    busy_lines.clear();
    busy_failures.clear();
    EXPECT_EQ(press(), st.code) << st.what;
    EXPECT_EQ(busy_lines, std::vector<std::string>{"Mounting\u2026"}) << st.what;
    EXPECT_EQ(busy_failures, std::vector<std::optional<std::string>>{std::nullopt}) << st.what;
    // The watch and the views re-read the mount every few seconds; what they show stays.
    for (int reread = 0; reread < 3; ++reread) {
      smb->refreshState();
      EXPECT_EQ(smb->status(), st.status) << st.what;
      EXPECT_EQ(smb->statusText().text, st.status) << st.what;
      EXPECT_EQ(smb->failure().failure, st.failure) << st.what;
      EXPECT_FALSE(smb->failure().whileMounted) << st.what;
    }
  }
  // Ejected from elsewhere after it mounted: plainly not mounted, no old failure comes back.
  listed.clear();
  smb->refreshState();
  EXPECT_EQ(smb->status(), "Not mounted");
  EXPECT_EQ(smb->failure().failure, std::nullopt);
}

}  // namespace
}  // namespace pelk::mounting
