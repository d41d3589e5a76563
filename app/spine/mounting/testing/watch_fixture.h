// A drive's SmbMount over scripted surroundings for the tests of keeping it mounted: the kernel
// route's tools answered by the test (a mount that succeeds lists the mount point, a forced
// unmount that works takes it off the list), a server whose listening and answering the test sets,
// a liveness query the test answers, a daemon requester that keeps what it was sent, and a clock
// that moves only when the test moves it.
// Thread-safety: the scripted tools run on the mounting pool and read the fixture's state under
// its lock; everything else is the GUI thread's.
#pragma once

#include <sys/stat.h>

#include <QCoreApplication>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/spine/daemon/testing/held_requester.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/smb_mount.h"
#include "app/spine/mounting/soft_record.h"
#include "app/spine/mounting/testing/manual_clock.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::mounting::testing {

inline QCoreApplication& guiApp() {
  // A program that draws makes its own QGuiApplication first.
  if (QCoreApplication* running = QCoreApplication::instance()) return *running;
  static int argc = 1;
  static char name[] = "mounting_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);  // kept to the end of the program
  return *app;
}

inline constexpr const char* kDriveId = "01hzx3q9k7abcdefghjkmnpqrs";

class ScriptedSurroundings {
 public:
  using Answer = desktop::TerminalOutcome;

  ScriptedSurroundings() {
    guiApp();
    (void)places.shared().claim_group();
    (void)platform::make_private_folder(places.smbFolder());
    (void)platform::replace_file(places.smbPass(), "0123456789abcdef0123456789abcdef\n");
    setShares({{kDriveId, "Work"}});
  }
  ~ScriptedSurroundings() {
    backgroundPool().waitForDone();
    QCoreApplication::processEvents();
  }

  void setShares(const std::vector<std::pair<std::string, std::string>>& shares) {
    std::string list;
    for (const auto& [id, name] : shares) list += id + '\0' + name + '\0';
    (void)platform::replace_file(places.smbShares(), list);
  }

  // The services of a mount; mounts made from them share this fixture's state.
  MountServices services() {
    desktop::Mounter::Tools tools;
    tools.root = true;
    tools.terminal = [this](const desktop::TerminalRun& run) {
      std::lock_guard hold(lock);
      ++mounts_run;
      mount_times_ms.push_back(clock->nowMs());
      Answer answer = mount_answers.empty() ? mount_answer : mount_answers.front();
      if (!mount_answers.empty()) mount_answers.pop_front();
      if (answer.code == 0) listed.push_back(run.argv[2]);
      return answer;
    };
    tools.process = [this](const std::string&, const std::vector<std::string>& args) {
      std::lock_guard hold(lock);
      ++unmounts_run;
      approved_before_unmount.push_back(approved.size());
      if (unmount_answer.status == 0) {
        std::erase(listed, args.back());
        std::erase(listed_elsewhere, args.back());
      }
      return unmount_answer;
    };
    tools.shares = [] { return std::vector<desktop::MountedShare>{}; };
    if (!mounter) mounter = std::make_shared<desktop::Mounter>(desktop::MountRoute::kernel, tools);
    MountServices s(places);
    s.mounter = mounter.get();
    ::mkdir((home.path() + "/run").c_str(), 0700);
    s.mountRoot = mountRoot();
    s.uid = 1000;
    s.suitePaths = [this] {
      std::lock_guard hold(lock);
      ++suite_asked;
      return listed;
    };
    s.mountsOnOtherPorts = [this] {
      std::lock_guard hold(lock);
      ++elsewhere_asked;
      return listed_elsewhere;
    };
    s.shares = [] { return std::vector<desktop::MountedShare>{}; };
    s.daemon = [this]() -> const app::DaemonRequesting* { return &daemon; };
    s.waitForIcon = [](const std::string&) { return true; };
    s.sleep_ms = [](int) {};
    s.now_ms = [this] { return clock->nowMs(); };
    s.clock = clock;
    s.adapterListening = [this] {
      std::lock_guard hold(lock);
      ++listening_asked;
      if (listening_answers.empty()) return listening;
      Listening l = listening_answers.front();
      listening_answers.pop_front();
      return l;
    };
    s.adapterAnswers = [this] {
      std::lock_guard hold(lock);
      return answers;
    };
    s.approveUnmount = [this](const std::string& path) {
      std::lock_guard hold(lock);
      approved.push_back(path);
    };
    s.liveness = [this](const std::string&) {
      std::lock_guard hold(lock);
      ++liveness_asked;
      return liveness;
    };
    return s;
  }

  // The mount root in the fixture's runtime folder, and the drive's mount point in it.
  std::string mountRoot() const { return home.path() + "/run/pelk"; }
  std::string mountPoint() const { return mountRoot() + "/" + kDriveId; }
  void list(bool mounted) {
    std::lock_guard hold(lock);
    listed.clear();
    if (mounted) listed.push_back(mountPoint());
  }
  bool isListed() {
    std::lock_guard hold(lock);
    return !listed.empty();
  }
  // A mount tool's answers: success, or the text of a failure and its exit status.
  static Answer mounted() { return Answer{0, "", true, false, std::nullopt}; }
  static Answer failing(const std::string& text, int32_t code = 32) { return Answer{code, text, true, false, std::nullopt}; }

  pelk::testing::TempDir home{"watch"};
  desktop::AppPlaces places = desktop::AppPlaces::forHome(home.path(), home.path() + "/run");
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  app::testing::HeldRequester daemon;
  desktop::testing::LogCapture log;

  std::mutex lock;
  std::vector<std::string> listed;
  int suite_asked = 0;  // readings of the suite's mounts (the mount table)
  // Mount points holding the share of a server on another port than the recorded one.
  std::vector<std::string> listed_elsewhere;
  int elsewhere_asked = 0;
  Answer mount_answer = mounted();
  std::deque<Answer> mount_answers;
  std::vector<int64_t> mount_times_ms;
  int mounts_run = 0;
  desktop::ProcessOutcome unmount_answer{0, ""};
  int unmounts_run = 0;
  // The approvals asked, and how many had been asked when each unmount ran.
  std::vector<std::string> approved;
  std::vector<size_t> approved_before_unmount;
  Listening listening = Listening::yes;
  std::deque<Listening> listening_answers;
  int listening_asked = 0;
  bool answers = true;
  MountLiveness::Outcome liveness = MountLiveness::Outcome::answered(1200);
  int liveness_asked = 0;

 private:
  std::shared_ptr<desktop::Mounter> mounter;
};

}  // namespace pelk::mounting::testing
