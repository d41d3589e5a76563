// What pelk-finder meets outside the module, for real: the notices on a notification server of the
// test's own (dunst) or on a bus without one, the application's yes heard on a bus and taken only
// from a trusted sender, and the installed application reached through its link socket, started
// with the link when it does not run, and told apart from every other process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/spine/links/finder_links.h"
#include "app/spine/links/link_instance.h"
#include "extensions/finder/core/online_only_question.h"
#include "daemon/service/serve/peer/process_identity.h"
#include "extensions/finder/program/confirmation_listener.h"
#include "extensions/finder/program/installed_app.h"
#include "extensions/finder/program/notice_poster.h"
#include "platform/desktop/testing/notice_server.h"
#include "platform/desktop/testing/secret_service_bus.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"
#include "testing/trust_lines.h"

namespace pelk::finder {
namespace {

int argc = 1;
char arg0[] = "finder_program_tests";
char* argv[] = {arg0, nullptr};
QCoreApplication& app() {
  static QCoreApplication* one = new QCoreApplication(argc, argv);
  return *one;
}

// Runs the event loop until done() holds, within the bound no machine reaches.
bool until(const std::function<bool()>& done) {
  return pelk::testing::eventually([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  });
}

struct Log {
  std::vector<std::pair<bool, std::string>> lines;
  std::function<void(bool, const std::string&)> fn() {
    return [this](bool error, const std::string& line) { lines.emplace_back(error, line); };
  }
};

TEST(FinderProgram, NoticesGoToTheLogFirstAndReplaceUnderTheirIdentifier) {
  app();
  desktop::testing::NoticeServer server;
  ASSERT_TRUE(server.why().empty()) << server.why();
  desktop::DesktopNotices notices(QDBusConnection::connectToBus(QString::fromStdString(server.busAddress()), "fs"));
  Log log;
  postNotice(notices, log.fn(), "RUN-1", "Still freeing up space", "PELK DRIVE is freeing space from this item");
  postNotice(notices, log.fn(), "RUN-1", "Report.pdf is online only", "Freed 2 MB on this device; it stays on the drive");
  EXPECT_TRUE(until([&] { return server.dunstctl("count displayed") == "1"; }));
  EXPECT_EQ(log.lines, (std::vector<std::pair<bool, std::string>>{
                           {false, "notify: Still freeing up space: PELK DRIVE is freeing space from this item"},
                           {false, "notify: Report.pdf is online only: Freed 2 MB on this device; it stays on the drive"}}));
  // Another run's notice stands beside it.
  postNotice(notices, log.fn(), "RUN-2", "Kept offline", "");
  EXPECT_TRUE(until([&] { return server.dunstctl("count displayed") == "2"; }));

  desktop::testing::SecretServiceBus bare(false);
  ASSERT_FALSE(bare.address().empty()) << bare.why();
  desktop::DesktopNotices without(QDBusConnection::connectToBus(QString::fromStdString(bare.address()), "bare"));
  Log quiet;
  postNotice(without, quiet.fn(), "RUN-3", "Kept offline", "1 file, 2 MB kept on this device");
  EXPECT_EQ(quiet.lines, (std::vector<std::pair<bool, std::string>>{
                             {false, "notify: Kept offline: 1 file, 2 MB kept on this device"},
                             {true, "notify: not allowed to post (no notification server); \u201CKept offline\u201D is "
                                    "only in this log"}}));
}

TEST(FinderProgram, TheYesCountsOnlyFromATrustedSender) {
  app();
  desktop::testing::SecretServiceBus bus(false);
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  const QString address = QString::fromStdString(bus.address());
  bool trust = false;
  std::vector<pid_t> asked;
  std::vector<std::string> yeses;
  Log log;
  ConfirmationListener listener(QDBusConnection::connectToBus(address, "finder"),
                                {[&](pid_t pid) {
                                   asked.push_back(pid);
                                   return trust;
                                 },
                                 [&](const std::string& token) { yeses.push_back(token); }, log.fn()});
  ASSERT_TRUE(listener.listening());
  QDBusConnection app = QDBusConnection::connectToBus(address, "app");
  auto say = [&](const QString& token) {
    QDBusMessage signal = QDBusMessage::createSignal("/com/omberlux/pelkos/finder", "com.omberlux.pelkos.finder",
                                                     "OnlineOnlyConfirmed");
    signal << token;
    app.send(signal);
  };
  say("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
  ASSERT_TRUE(until([&] { return !log.lines.empty(); }));
  EXPECT_TRUE(yeses.empty());
  EXPECT_TRUE(log.lines.back().first);
  EXPECT_NE(log.lines.back().second.find("which is not the installed PELK Drive; ignored"), std::string::npos);
  trust = true;
  say("3F2504E0-4F89-11D3-9A0C-0305E82C3302");
  ASSERT_TRUE(until([&] { return yeses.size() == 1; }));
  EXPECT_EQ(yeses[0], "3F2504E0-4F89-11D3-9A0C-0305E82C3302");
  // The sender asked about is the process that sent it.
  EXPECT_EQ(asked, (std::vector<pid_t>{::getpid(), ::getpid()}));
}

std::array<uint8_t, 32> digestOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  auto digest = peer::digest_of(fd);
  ::close(fd);
  return digest ? *digest : std::array<uint8_t, 32>{};
}

// The application links go to is the one its daemon's trust names: the administrator's file where
// it is, else the person's own copy in the person's file, which a copy of the person's own has
// alone; a trust that names no application, or a person's file the daemon refuses, names none.
// Where the trust names several copies, the asking program's own copy is the one.
TEST(FinderProgram, TheInstalledApplicationIsTheOneTheDaemonsTrustNames) {
  pelk::testing::TempDir root;
  const std::string mine = root.path() + "/home/.local/opt/pelkDrive/bin/pelkDrive";
  const std::string admins = root.path() + "/opt/pelkDrive/bin/pelkDrive";
  for (const std::string& program : {mine, admins}) {
    std::filesystem::create_directories(std::filesystem::path(program).parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
  }
  const std::string administrator = root.path() + "/etc/trust";
  std::filesystem::create_directories(root.path() + "/etc");
  const std::string config = root.path() + "/home/.config/pelkDrive";
  std::filesystem::create_directories(config);
  ASSERT_EQ(::chmod(config.c_str(), 0700), 0);
  const std::string person = config + "/trust";
  const auto write = [](const std::string& path, const std::string& text, mode_t mode) {
    std::filesystem::remove(path);
    std::ofstream(path) << text;
    return ::chmod(path.c_str(), mode) == 0;
  };
  const std::string daemonLine = pelk::testing::trustLine("pelkos-daemon", "/proc/self/exe") + "\n";
  struct Case {
    const char* what;
    std::optional<std::string> administrators;  // none: no file there
    std::string persons;
    mode_t persons_mode;
    std::optional<std::string> named;
    std::optional<std::string> asking = std::nullopt;  // the copy folder of the program asking
  };
  const std::string myCopy = std::filesystem::canonical(root.path() + "/home/.local/opt/pelkDrive").string();
  const std::string bothCopies = pelk::testing::trustLine("com.omberlux.pelkos", admins) + "\n" +
                                 pelk::testing::trustLine("com.omberlux.pelkos", mine) + "\n";
  const std::vector<Case> cases{
      {"the person's own copy, no administrator's file", std::nullopt,
       pelk::testing::trustLine("com.omberlux.pelkos", mine) + "\n" + daemonLine, 0600, pelk::testing::realPath(mine)},
      {"the administrator's file wins", pelk::testing::trustLine("com.omberlux.pelkos", admins) + "\n",
       pelk::testing::trustLine("com.omberlux.pelkos", mine) + "\n", 0600, pelk::testing::realPath(admins)},
      {"a person's file others may read is refused", std::nullopt,
       pelk::testing::trustLine("com.omberlux.pelkos", mine) + "\n", 0644, std::nullopt},
      {"a trust naming no application", std::nullopt, daemonLine, 0600, std::nullopt},
      {"the administrator's file lists another copy first: the asking copy's own line", bothCopies, "", 0600,
       pelk::testing::realPath(mine), myCopy},
      {"a copy the administrator's file does not list asks: its first line", bothCopies, "", 0600,
       pelk::testing::realPath(admins), root.path() + "/elsewhere"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(administrator);
    if (c.administrators) {
      ASSERT_TRUE(write(administrator, *c.administrators, 0644));
    }
    ASSERT_TRUE(write(person, c.persons, c.persons_mode));
    std::string why;
    const auto installed =
        InstalledApp::fromTrust(peer::choose_trust({administrator, person, ::geteuid()}), &why, c.asking);
    EXPECT_EQ(installed ? std::optional<std::string>(installed->program()) : std::nullopt, c.named) << c.what;
    if (!c.named) {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
  std::string why;
  EXPECT_FALSE(InstalledApp::fromTrust(peer::choose_trust({"", person, ::geteuid()}), &why));
  EXPECT_EQ(why, "this build names no trust file");
}

TEST(FinderProgram, TheInstalledApplicationIsReachedAndKnown) {
  pelk::testing::TempDir root;
  const std::string runtime = root.path() + "/runtime";
  const std::string copy = root.path() + "/copy";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(copy.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((copy + "/bin").c_str(), 0755), 0);
  const std::string program = copy + "/bin/pelkDrive";
  const std::string said = root.path() + "/started-with";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$#\" > '" << said << ".part' && mv '" << said
                         << ".part' '" << said << "'\n";
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const std::string link = "pelkdrive://versions?token=T&drive=drive-jkmnpqrs.sock&path=%2FReports%2Fq1%20%26.txt";
  InstalledApp installed(program, digestOf(program), runtime);

  // Not running: started with the link as its one argument.
  ASSERT_TRUE(installed.open(link));
  ASSERT_TRUE(until([&] { return ::access(said.c_str(), F_OK) == 0; }));
  std::string text;
  std::getline(std::ifstream(said), text);
  EXPECT_EQ(text, link + "|1");

  // Running: delivered to its link socket whole.
  auto claim = spine::claimLinkInstance(runtime, copy, {});
  ASSERT_TRUE(claim);
  auto listener = std::move(std::get<spine::BecameInstance>(*claim).listener);
  std::mutex lock;
  std::vector<std::string> heard;
  listener->start([&](std::string l) {
    std::lock_guard hold(lock);
    heard.push_back(std::move(l));
  });
  ASSERT_TRUE(installed.open(link));
  ASSERT_TRUE(until([&] {
    std::lock_guard hold(lock);
    return heard.size() == 1;
  }));
  EXPECT_EQ(heard[0], link);
  listener.reset();

  // Missing: nothing opened.
  ASSERT_EQ(::unlink(program.c_str()), 0);
  EXPECT_FALSE(installed.open(link));

  // Known by the file it runs and its contents: this process only when the trust names it as it is.
  char self[PATH_MAX];
  ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
  EXPECT_TRUE(InstalledApp(self, digestOf(self), runtime).runsIn(::getpid()));
  EXPECT_FALSE(InstalledApp(self, {}, runtime).runsIn(::getpid()));
  EXPECT_FALSE(InstalledApp(program, digestOf(self), runtime).runsIn(::getpid()));
  const pid_t other = ::fork();
  if (other == 0) {
    ::execl("/bin/sleep", "sleep", "60", nullptr);
    ::_exit(127);
  }
  ASSERT_TRUE(until([&] {
    char exe[PATH_MAX] = {};
    return ::readlink(("/proc/" + std::to_string(other) + "/exe").c_str(), exe, sizeof exe - 1) > 0 &&
           std::string(exe).find("sleep") != std::string::npos;
  }));
  EXPECT_FALSE(InstalledApp(self, digestOf(self), runtime).runsIn(other));
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

// Not running, and its program does not start: false, whatever failed, so the file manager's
// person hears that nothing opened. Only the program's own exec tells some of these apart.
TEST(FinderProgram, OpeningIsTrueOnlyOnceTheApplicationsProgramRuns) {
  pelk::testing::TempDir root;
  struct Case {
    const char* name;
    std::string contents;  // none: no file
    mode_t mode;
    bool opens;
  };
  const std::string said = root.path() + "/started-with";
  const std::vector<Case> cases = {
      {"a program that runs", "#!/bin/sh\necho \"$1\" > '" + said + "'\n", 0755, true},
      {"no program", "", 0, false},
      {"a program nobody may execute", "#!/bin/sh\nexit 0\n", 0644, false},
      {"an executable file that is no program", std::string("\x7f" "ELF garbage\n"), 0755, false},
      {"a script whose interpreter is missing", "#!/nonexistent/sh\nexit 0\n", 0755, false},
  };
  const std::string link = "pelkdrive://versions?token=T&drive=drive-jkmnpqrs.sock&path=%2Fa.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string program = root.path() + "/pelkDrive";
    ::unlink(program.c_str());
    if (c.mode != 0) {
      std::ofstream(program) << c.contents;
      ASSERT_EQ(::chmod(program.c_str(), c.mode), 0);
    }
    // No runtime folder: no link socket is tried, the program is started.
    EXPECT_EQ(InstalledApp(program, {}, "").open(link), c.opens);
    if (c.opens) {
      ASSERT_TRUE(until([&] { return ::access(said.c_str(), F_OK) == 0; }));
    }
  }
}

// The links as the application's own parsers read them: every value arrives whole.
TEST(FinderProgram, TheApplicationReadsTheQuestionsWhole) {
  const std::string token = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
  const struct {
    std::string drive, path;
  } versions[] = {
      {"drive-jkmnpqrs.sock", "/Reports/q1.txt"},
      {"drive-jkmnpqrs.sock", "/A & B/x=1 #2 50% + caf\u00E9 na\u0308ive.txt"},
  };
  for (const auto& v : versions) {
    const auto parsed = spine::versionsLink(QString::fromStdString(versionsURL(token, v.drive, v.path)));
    ASSERT_TRUE(parsed) << v.path;
    EXPECT_EQ(parsed->socket, v.drive);
    EXPECT_EQ(parsed->path, v.path);
  }
  const std::vector<std::string> names = {"a&name=b", "50%+#1.mov", "caf\u00E9"};
  const auto ask = spine::confirmOnlineOnlyLink(QString::fromStdString(confirmOnlineOnlyURL(token, 2'000'000, names)));
  ASSERT_TRUE(ask);
  EXPECT_EQ(*ask, (spine::OnlineOnlyAsk{token, names, 2'000'000}));
}

}  // namespace
}  // namespace pelk::finder
