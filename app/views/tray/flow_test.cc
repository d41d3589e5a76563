// A drive served by the built daemon, through the drive list and its live tray row: it appears as
// a row, a mount the machine refuses leaves the tool's failure as the row's line, a mount that
// goes through (the mount tool scripted: this machine mounts nothing for the test) opens its folder,
// and the idle drive ejects at once with its checks asked of the daemon's own drive socket; a save
// the daemon counts as running asks Eject anyway or Wait, and Wait follows the daemon.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/eject/eject_quiet.h"
#include "app/spine/mounting/eject/still_saving.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/views/tray/tray_drive_live.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"

namespace pelk::app::views {
namespace {

using mounting::testing::spinUntil;
using smb::adapter::testing::ServedDaemon;

// A mount's connection to the daemon that reports one file open with unsaved writes (operation 21)
// and keeps the connection, so the daemon counts the save as running until it closes.
class HeldSave {
 public:
  explicit HeldSave(const std::string& socket) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    const uint64_t now = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
    Bytes body;
    put(body, 7, 8);    // session
    put(body, 1, 4);    // one entry
    put(body, 42, 8);   // file
    body.push_back(mounting::kIntentWrite | mounting::kIntentUnsaved);
    put(body, now, 8);  // since
    put(body, 1, 4);    // in flight
    put(body, 0, 8);    // idle ms
    Bytes frame{21};
    put(frame, body.size(), 4);
    frame.insert(frame.end(), body.begin(), body.end());
    if (::write(fd_, frame.data(), frame.size()) != ssize_t(frame.size())) return;
    uint8_t head[5];
    ok_ = ::read(fd_, head, 5) == 5 && head[0] == 0x80;
  }
  ~HeldSave() { end(); }
  bool ok() const { return ok_; }
  void end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  static void put(Bytes& b, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  }
  int fd_ = -1;
  bool ok_ = false;
};

class TrayFlow : public ::testing::Test, public mounting::testing::ScriptedSurroundings {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::replace_file(served.drive_root() + "/label", "Work"));
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    setShares({{served.drive_id(), "Work"}});
  }
  mounting::DrivesServices drivesServices() {
    mounting::MountServices m = services();
    // The eject's checks: the daemon's own activity report on the drive's socket.
    m.quietMoment = [this](const std::string&) {
      return mounting::waitForQuietMoment(mounting::ActivityPolling::live(served.drive_socket()));
    };
    m.writeProbe = [](const std::string&) { return mounting::WriteProbe{mounting::WriteProbe::Kind::ok, {}}; };
    m.holders = [](const std::string&) { return std::optional(std::vector<mounting::OpenFileHolder>{}); };
    m.unmount = [this](const std::string& path, desktop::Bounded::LateEnding) {
      std::lock_guard hold(lock);
      std::erase(listed, path);
      return std::optional(desktop::ProcessOutcome{0, ""});
    };
    m.lettingGo = [](const std::string&) { return false; };
    mounting::DriveServices d(std::move(m));
    d.defaults = &defaults;
    d.firstLaunchSinceBoot = [] { return false; };
    d.clientOn = mounting::daemonClients();
    mounting::DrivesServices s(std::move(d));
    s.client = &fleet;
    s.group = platform::Places::for_home(served.home()).group();
    s.notifiers = &notifiers;
    s.handDown = [] {};
    return s;
  }

  TrayDriveServices rowServices(std::vector<std::string>* opened) {
    TrayDriveServices s;
    s.socketPath = [this](const std::string&) { return std::optional(served.drive_socket()); };
    s.savingQuestion = [](const std::string& socket, const std::string& path, const std::string& share) {
      return mounting::stillSavingNotice(socket, path, share);
    };
    s.waitForSave = [](const std::string& socket) {
      return mounting::waitUntilSaved(mounting::ActivityPolling::live(socket));
    };
    s.openFolder = [opened](const std::string& path) { opened->push_back(path); };
    return s;
  }
  // The drive list polled once, and its one drive mounted through the row.
  void mountedRow(mounting::Drives& drives, TrayDriveLive*& row, spine::Safeguards& safeguards) {
    ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
    ASSERT_EQ(drives.mounts().size(), 1u);
    row = new TrayDriveLive(drives.mounts().front(), &safeguards, &drives, &navigator, rowServices(&opened), &drives);
    row->mount();
    ASSERT_TRUE(spinUntil([&] { return drives.mounts().front()->smb().mounted() && !drives.mounts().front()->smb().working(); }));
  }

  SettingsNavigator navigator;
  std::vector<std::string> opened;
  ServedDaemon served{PELKOS_DAEMON_PATH};
  DaemonClient fleet{served.fleet_socket(), 30};
  desktop::Defaults defaults{home.path() + "/defaults.json"};
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{centre, defaults, {[this] { return clock->nowNanos(); }, [] { return int64_t{1'700'000'000'000}; }}};
};

TEST_F(TrayFlow, ARowMountsOpensAndEjectsIdle) {
  mount_answer = failing("mount error(13): Permission denied");
  mounting::Drives drives(drivesServices());
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  ASSERT_EQ(drives.mounts().size(), 1u);
  mounting::DriveMount* mount = drives.mounts().front();

  spine::Safeguards safeguards;
  SettingsNavigator navigator;
  std::vector<std::string> opened;
  TrayDriveServices s;
  s.socketPath = [this](const std::string&) { return std::optional(served.drive_socket()); };
  s.savingQuestion = [](const std::string& socket, const std::string& path, const std::string& share) {
    return mounting::stillSavingNotice(socket, path, share);
  };
  s.waitForSave = [](const std::string& socket) { return mounting::waitUntilSaved(mounting::ActivityPolling::live(socket)); };
  s.openFolder = [&](const std::string& path) { opened.push_back(path); };
  TrayDriveLive row(mount, &safeguards, &drives, &navigator, std::move(s));
  EXPECT_EQ(row.drive().value("name").toString(), "Work");
  EXPECT_EQ(row.drive().value("id").toString().toStdString(), served.drive_id());

  // The machine refuses the mount: the row stays not mounted and its line says why.
  row.mount();
  ASSERT_TRUE(spinUntil([&] { return mounts_run >= 1 && !mount->smb().working(); }));
  EXPECT_EQ(row.state(), "notMounted");
  EXPECT_NE(row.drive().value("line").toString().toStdString().find("Permission denied"), std::string::npos)
      << row.drive().value("line").toString().toStdString();

  mount_answer = mounted();
  row.mount();
  ASSERT_TRUE(spinUntil([&] { return mount->smb().mounted() && !mount->smb().working(); }));
  EXPECT_EQ(row.state(), "mounted");
  row.openInFinder();
  EXPECT_EQ(opened, std::vector<std::string>{mountRoot() + "/" + served.drive_id()});

  // Nothing saving, nothing open: no question, the daemon's report says the share is quiet.
  bool done = false;
  row.ejectThen([&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_FALSE(safeguards.pending());
  EXPECT_EQ(log.matching("ejectIdleDrive: tier 0, no prompt").size(), 1u);
  EXPECT_FALSE(mount->smb().mounted());
  EXPECT_EQ(row.state(), "notMounted");
  mounting::backgroundPool().waitForDone();
  QCoreApplication::processEvents();
}

// A save the daemon counts as running: one question with Eject anyway and Wait; Wait ejects as
// soon as the save ends; a daemon that stops answering ends the wait at once, not ejected.
TEST_F(TrayFlow, ARunningSaveAsksAndWaitFollowsTheDaemon) {
  mounting::Drives drives(drivesServices());
  spine::Safeguards safeguards;
  TrayDriveLive* row = nullptr;
  mountedRow(drives, row, safeguards);
  mounting::SmbMount& smb = drives.mounts().front()->smb();

  HeldSave save(served.drive_socket());
  ASSERT_TRUE(save.ok()) << served.log();
  bool done = false;
  row->ejectThen([&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_TRUE(safeguards.pending());
  EXPECT_EQ(safeguards.pending()->question.verb, std::optional<std::string>("Eject anyway"));
  ASSERT_TRUE(safeguards.pending()->question.alternate);
  EXPECT_EQ(safeguards.pending()->question.alternate->verb, "Wait");
  safeguards.confirm(true);
  EXPECT_EQ(row->state(), "ejecting");
  save.end();
  ASSERT_TRUE(spinUntil([&] { return !smb.mounted() && !smb.working(); })) << smb.status();
  EXPECT_EQ(row->state(), "notMounted");

  // Mounted again, a save running, and the daemon gone during the wait.
  row->mount();
  ASSERT_TRUE(spinUntil([&] { return smb.mounted() && !smb.working(); }));
  HeldSave again(served.drive_socket());
  ASSERT_TRUE(again.ok());
  done = false;
  row->ejectThen([&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  ASSERT_TRUE(safeguards.pending());
  served.kill();
  safeguards.confirm(true);
  ASSERT_TRUE(spinUntil([&] { return !smb.working(); }));
  EXPECT_EQ(smb.status(), "PELK DRIVE couldn't tell whether the save finished, so Work was not ejected. Press Eject again.");
  EXPECT_EQ(row->state(), "refused");
  EXPECT_TRUE(smb.mounted());
  mounting::backgroundPool().waitForDone();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace pelk::app::views
