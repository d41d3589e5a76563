/*
 * Exercises the link code at two levels: naming, path comparison, routing and queueing inside this
 * process, then claiming and delivery between real processes. The in-process tests give LinkRouter
 * callbacks that record instead of acting, and compare the records and the captured log with what
 * is expected. The process tests start a peer program in a runtime folder of their own and read
 * its standard output line by line, where each link it hears appears. Those that run the
 * application itself are built only with PELK_DRIVE_PROGRAM and judge it by exit codes and log
 * text.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <thread>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/spine/links/testing/installed_program.h"
#include "app/spine/links/app_move.h"
#include "app/spine/links/hand_off_queue.h"
#include "app/spine/links/link_events.h"
#include "app/spine/links/link_instance.h"
#include "app/spine/links/link_router.h"
#include "app/spine/links/this_copy.h"
#include "platform/crypto.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::spine {
namespace {

using desktop::testing::LogCapture;
using pelk::testing::eventually;
using pelk::testing::TempDir;

TEST(LinkPlaces, EachCopyHasItsOwnSocketNamedAfterItsRealPath) {
  // The length 14 covers the characters of "/opt/pelkDrive" without the terminating NUL, which
  // must stay out of the hash.
  auto d = platform::sha256({reinterpret_cast<const uint8_t*>("/opt/pelkDrive"), 14});
  // Eight bytes give 16 hex digits, and one more place holds the NUL. Each snprintf writes two
  // digits and a NUL that the next round overwrites.
  char hex[17];
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
  EXPECT_EQ(linkName("/opt/pelkDrive"), std::string("link-") + hex);
  auto places = linkPlaces("/run/user/5/pelkDrive", "/opt/pelkDrive");
  EXPECT_EQ(places.socket, std::string("/run/user/5/pelkDrive/link-") + hex + ".sock");
  EXPECT_EQ(places.lock, std::string("/run/user/5/pelkDrive/link-") + hex + ".lock");
  EXPECT_NE(linkName("/opt/pelkDrive"), linkName("/home/a/.local/opt/pelkDrive"));
}

TEST(AppMove, NeedsMoveOutsideBothApplicationsFolders) {
  struct Case {
    const char* folder;
    bool needs;
  };
  // "/opt//pelkDrive/./x/.." reduces to "/opt/pelkDrive" and needs no move, while
  // "/opt/pelkDrive/../elsewhere" reduces to "/opt/elsewhere" and does. "/opt/pelkDriveX" shows
  // that whole path components count, not a shared beginning, and "/opt" that the parent is
  // outside. The copy in bob's home is outside because the home asked about is ann's.
  const Case cases[] = {
      {"/opt/pelkDrive", false},
      {"/opt/pelkDrive/", false},
      {"/opt/pelkDrive/nested", false},
      {"/opt//pelkDrive/./x/..", false},
      {"/home/ann/.local/opt/pelkDrive", false},
      {"/home/ann/./.local/opt/pelkDrive/copy", false},
      {"/opt/pelkDriveX", true},
      {"/opt", true},
      {"/home/ann/Downloads/pelkDrive", true},
      {"/home/bob/.local/opt/pelkDrive", true},
      {"/opt/pelkDrive/../elsewhere", true},
  };
  // The home is given with a trailing slash, which must not spoil the comparison.
  for (const auto& c : cases) EXPECT_EQ(runsOutsideApplications(c.folder, "/home/ann/"), c.needs) << c.folder;
}

TEST(AppMove, UnlessSameComparesStandardizedPaths) {
  using AppMove::unlessSame;
  using O = std::optional<std::string>;
  // Without a candidate the answer is none; without an original to compare with, the candidate
  // passes.
  EXPECT_EQ(unlessSame(std::nullopt, O("/opt/pelkDrive")), std::nullopt);
  EXPECT_EQ(unlessSame(O("/opt/pelkDrive"), std::nullopt), O("/opt/pelkDrive"));
  // Both sides reduce to "/opt/pelkDrive", so the candidate counts as the original and is refused.
  EXPECT_EQ(unlessSame(O("/opt/./pelkDrive/"), O("/opt/pelkDrive")), std::nullopt);
  EXPECT_EQ(unlessSame(O("/opt/pelkDrive"), O("/home/a/.local/opt/pelkDrive")), O("/opt/pelkDrive"));
  // The doubled slash and "." vanish, ".." takes "c" away, and the trailing slash goes, leaving
  // "/a/b/d". At the root, as in the next line, ".." has nothing to remove and is dropped.
  EXPECT_EQ(standardizedPath("/a//b/./c/../d/"), "/a/b/d");
  EXPECT_EQ(standardizedPath("/../a"), "/a");
}

// One recorded program start, in place of a real one.
struct Started {
  std::string target;
  std::vector<std::string> argv;
};

// Records what a router does. The callbacks given out by make hold a pointer to this fixture, so
// it must stay where it is and outlive the router; the tests declare it first for that reason.
struct RouterFixture {
  std::vector<QString> inside;
  std::vector<Started> started;
  LinkRouter make(bool outside) {
    return LinkRouter(
        outside, [this](const QString& l) { inside.push_back(l); },
        [this](const std::string& t, std::vector<std::string> a) { started.push_back({t, std::move(a)}); });
  }
};

TEST(LinkRouter, TextThatIsNotAUrlChangesNothing) {
  for (bool outside : {false, true}) {
    RouterFixture f;
    LinkRouter r = f.make(outside);
    // The empty text returns at once, "://nothing" has no scheme, and the space in "a b" is not
    // allowed in a host. The check comes before the inside or outside choice, so both kinds of
    // copy must leave all three lists empty.
    for (const char* text : {"", "not a link", "://nothing", "pelkdrive://a b"}) r.routeLink(QString::fromUtf8(text));
    EXPECT_TRUE(f.inside.empty());
    EXPECT_TRUE(r.pendingLinks().empty());
    EXPECT_TRUE(f.started.empty());
  }
}

TEST(LinkRouter, OutsideApplicationsEveryLinkIsHandedInArrivalOrder) {
  LogCapture log;
  RouterFixture f;
  LinkRouter r = f.make(true);
  const std::vector<std::string> links{"pelkdrive://auth/callback?code=1", "pelkdrive://versions?x=1",
                                       "pelkdrive://confirm-online-only?y=2"};
  for (const auto& l : links) r.routeLink(QString::fromStdString(l));
  EXPECT_TRUE(f.inside.empty());  // the sign-in callback never reaches this copy's own routes
  // No target has been decided, so the links wait in the order they came and nothing is started.
  EXPECT_EQ(r.pendingLinks(), links);
  r.setHandOffTarget(std::string("/opt/pelkDrive"));
  ASSERT_EQ(f.started.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f.started[i].target, "/opt/pelkDrive");
    // The program path is repeated as the first argument and the link follows as a single argument
    // of its own, so no shell or splitting is involved.
    EXPECT_EQ(f.started[i].argv, (std::vector<std::string>{"/opt/pelkDrive/bin/pelkDrive", links[i]}));
  }
  EXPECT_TRUE(r.pendingLinks().empty());
  // One line is logged for each link handed on, even when the three leave together.
  EXPECT_EQ(log.matching("pelkDrive[host] default: handing a pelkdrive:// link to the installed copy at /opt/pelkDrive")
                .size(),
            3u);
  // After the decision a link is handed at once.
  r.routeLink("pelkdrive://versions?x=2");
  EXPECT_EQ(f.started.size(), 4u);
}

TEST(LinkRouter, InsideApplicationsLinksStayInThisProcess) {
  RouterFixture f;
  LinkRouter r = f.make(false);
  r.routeLink("pelkdrive://auth/callback");
  // The inside route gets the text unchanged. For a copy inside, routeLink returns before the code
  // that fills the waiting list.
  EXPECT_EQ(f.inside, std::vector<QString>{"pelkdrive://auth/callback"});
  EXPECT_TRUE(r.pendingLinks().empty());
}

// What each link of this copy asks, by the routes it reaches: the file manager's questions parsed,
// the sign-in callback offered to the account, and the main window brought forward only for a
// versions ask and the sign-in callback.
struct RoutesFixture {
  // One line per route call, in call order, so a comparison also proves that the window comes
  // forward after the ask and not before it.
  std::vector<std::string> asked;
  LinkRoutes routes() {
    LinkRoutes r;
    r.onlineOnly = [this](const OnlineOnlyAsk& a) {
      std::string line = "online only " + a.token + " [";
      for (const auto& n : a.names) line += n + ";";
      // A "?" stands for an ask that carried no readable byte count, which keeps it apart from a
      // count of 0.
      line += "] " + (a.bytes ? std::to_string(*a.bytes) : std::string("?"));
      asked.push_back(line);
    };
    r.versions = [this](const VersionsLink& v) { asked.push_back("versions " + v.socket + " " + v.path); };
    r.signIn = [this](const QString& link) {
      asked.push_back("sign-in " + link.toStdString());
      // Plays the account: only this prefix, compared with regard to case, is accepted as the
      // callback. A refusal makes the router log the link and leave the window alone.
      return link.startsWith(QLatin1String("pelkdrive://auth/callback"));
    };
    r.bringForward = [this] { asked.push_back("forward"); };
    return r;
  }
};

TEST(LinkRoutes, EachLinkAsksWhatItIsFor) {
  const std::string T = "5B1F0E5C-8D3A-4C43-9B1E-2A6F3C7D9E01";
  using V = std::vector<std::string>;
  // In the first group names keep their order and duplicates, and the parameters may come in any
  // order. "%2B42" decodes to "+42" and reads as 42. A count of "12abc", "-1" or
  // 18446744073709551616, which is 2^64 and one more than 64 bits hold, becomes unknown while the
  // question is still asked. "name=" is an empty name, but "name" without "=" spoils the whole
  // question, as does a first token that is no UUID even when a good one follows.
  const struct {
    std::string link;
    V asked;
  } cases[] = {
      {"pelkdrive://confirm-online-only?token=" + T + "&name=Report.pdf", {"online only " + T + " [Report.pdf;] ?"}},
      {"pelkdrive://confirm-online-only?token=" + T + "&bytes=1500000&name=A%20b.mov&name=A%20b.mov",
       {"online only " + T + " [A b.mov;A b.mov;] 1500000"}},
      {"pelkdrive://confirm-online-only?name=x&bytes=%2B42&token=" + T, {"online only " + T + " [x;] 42"}},
      {"pelkdrive://confirm-online-only?token=" + T + "&bytes=12abc&name=", {"online only " + T + " [;] ?"}},
      {"pelkdrive://confirm-online-only?token=" + T + "&bytes=-1&name=x", {"online only " + T + " [x;] ?"}},
      {"pelkdrive://confirm-online-only?token=" + T + "&bytes=18446744073709551616&name=x",
       {"online only " + T + " [x;] ?"}},
      {"pelkdrive://versions?token=" + T + "&drive=drive-AB12CD34.sock&path=/Clips/a%20b.mov",
       {"versions drive-AB12CD34.sock /Clips/a b.mov", "forward"}},
      {"pelkdrive://auth/callback?code=c&state=s", {"sign-in pelkdrive://auth/callback?code=c&state=s", "forward"}},
      // Not the question each seems: offered as a sign-in, which it is not, so nothing comes forward.
      {"pelkdrive://confirm-online-only?token=" + T + "&name",
       {"sign-in pelkdrive://confirm-online-only?token=" + T + "&name"}},
      {"pelkdrive://confirm-online-only?name=x", {"sign-in pelkdrive://confirm-online-only?name=x"}},
      {"pelkdrive://confirm-online-only?token=not-a-uuid&token=" + T + "&name=x",
       {"sign-in pelkdrive://confirm-online-only?token=not-a-uuid&token=" + T + "&name=x"}},
      {"PELKDRIVE://confirm-online-only?token=" + T + "&name=x",
       {"sign-in PELKDRIVE://confirm-online-only?token=" + T + "&name=x"}},
      {"pelkdrive://Confirm-Online-Only?token=" + T + "&name=x",
       {"sign-in pelkdrive://Confirm-Online-Only?token=" + T + "&name=x"}},
      {"pelkdrive://versions?token=" + T + "&drive=drive-AB12CD34.sock&path=/Clips/",
       {"sign-in pelkdrive://versions?token=" + T + "&drive=drive-AB12CD34.sock&path=/Clips/"}},
      {"pelkdrive://versions?token=" + T + "&drive=drive-AB12CD34.sock&path=/a/../b",
       {"sign-in pelkdrive://versions?token=" + T + "&drive=drive-AB12CD34.sock&path=/a/../b"}},
      {"pelkdrive://versions?token=" + T + "&drive=drive-AB%2F12.sock&path=/a",
       {"sign-in pelkdrive://versions?token=" + T + "&drive=drive-AB%2F12.sock&path=/a"}},
      {"pelkdrive://versions?drive=drive-AB12CD34.sock&path=/a",
       {"sign-in pelkdrive://versions?drive=drive-AB12CD34.sock&path=/a"}},
      {"pelkdrive://elsewhere/x", {"sign-in pelkdrive://elsewhere/x"}},
  };
  // A new fixture and router for each case keep one link's record out of the next. The starter
  // does nothing, since a router inside does not hand its links on.
  for (const auto& c : cases) {
    RoutesFixture f;
    LinkRouter r(false, routeInsideBy(f.routes()), [](const std::string&, std::vector<std::string>) {});
    r.routeLink(QString::fromStdString(c.link));
    EXPECT_EQ(f.asked, c.asked) << c.link;
  }
}

// A link no route takes ends with the one line that says it was ignored, and nothing else: no
// question, no window. A versions ask whose path the daemon would refuse (a NUL, a component over
// 255 bytes) is such a link, never asked of the drive.
TEST(LinkRoutes, ALinkNoRouteTakesIsLoggedAsIgnored) {
  const std::string T = "5B1F0E5C-8D3A-4C43-9B1E-2A6F3C7D9E01";
  // Ends in "path=" so that a case only appends the path it is about.
  const std::string ask = "pelkdrive://versions?token=" + T + "&drive=drive-AB12CD34.sock&path=";
  const std::string line = "pelkDrive[host] default: ignored a pelkdrive:// URL that is not the sign-in callback";
  // The pair of 256 and 255 letters sits on both sides of the component limit: one byte too many
  // is ignored, the longest allowed name is taken. "%00" decodes to a NUL and is refused, while
  // "%C3%A9", a two-byte UTF-8 letter, is taken.
  const struct {
    std::string link;
    bool ignored;
  } cases[] = {
      {"pelkdrive://format-disk", true},
      {"pelkdrive://../../etc/passwd", true},
      {"pelkdrive:../../etc/passwd", true},
      {"pelkdrive://a b", true},
      {"pelkdrive://versions?%zz", true},
      {ask + "/a%00b", true},
      {ask + "/Clips/" + std::string(256, 'x'), true},
      {"pelkdrive://auth/callback?code=c&state=s", false},
      {ask + "/Clips/" + std::string(255, 'x'), false},
      {ask + "/Clips/a%C3%A9", false},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so the counts below belong to one link.
    LogCapture log;
    RoutesFixture f;
    LinkRouter r(false, routeInsideBy(f.routes()), [](const std::string&, std::vector<std::string>) {});
    r.routeLink(QString::fromStdString(c.link));
    EXPECT_EQ(log.matching(line).size(), c.ignored ? 1u : 0u) << c.link;
    // A link that was taken only has to lack the line here; the table of EachLinkAsksWhatItIsFor
    // compares what such links ask.
    if (!c.ignored) continue;
    EXPECT_EQ(log.lines().size(), 1u) << c.link;
    // Some of these links already fail the URL check in routeLink and record nothing, others get
    // as far as the sign-in offer. Both are accepted; a question or "forward" is not.
    for (const auto& asked : f.asked) EXPECT_EQ(asked.rfind("sign-in ", 0), 0u) << c.link << ": " << asked;
  }
  // Without a sign-in route (a build without the account) the line is the same.
  LogCapture log;
  // Default LinkRoutes hold an empty signIn, which routeInsideBy tests before calling, so the link
  // goes straight to the ignored line.
  LinkRouter bare(false, routeInsideBy({}), [](const std::string&, std::vector<std::string>) {});
  bare.routeLink("pelkdrive://format-disk");
  EXPECT_EQ(log.matching(line).size(), 1u);
}

TEST(LinkRoutes, OutsideApplicationsNoRouteIsAskedAndEmptyRoutesTakeTheirLinks) {
  const std::string T = "5B1F0E5C-8D3A-4C43-9B1E-2A6F3C7D9E01";
  const std::vector<std::string> links = {
      "pelkdrive://confirm-online-only?token=" + T + "&name=x",
      "pelkdrive://versions?token=" + T + "&drive=drive-AB12CD34.sock&path=/a",
      "pelkdrive://auth/callback?code=c&state=s",
  };
  RoutesFixture f;
  // The routes are real here, so an empty record proves that a copy outside does not consult them,
  // not even for the sign-in callback.
  LinkRouter outside(true, routeInsideBy(f.routes()), [](const std::string&, std::vector<std::string>) {});
  for (const auto& link : links) outside.routeLink(QString::fromStdString(link));
  EXPECT_TRUE(f.asked.empty());
  EXPECT_EQ(outside.pendingLinks(), links);
  // With no routes at all nothing breaks and nothing is asked.
  LinkRouter bare(false, routeInsideBy({}), [](const std::string&, std::vector<std::string>) {});
  // Calling an empty std::function throws, so getting through this loop is the check. The two
  // questions end silently and the callback is logged as ignored.
  for (const auto& link : links) bare.routeLink(QString::fromStdString(link));
}

TEST(LinkRouter, OwnOriginalWithACurrentFolderStepDropsTheWaitingLinksInOneLine) {
  LogCapture log;
  RouterFixture f;
  LinkRouter r = f.make(true);
  r.setOwnOriginal(std::string("/opt/pelkDrive"));
  // These go directly to handOffLink, which takes the text as it is, without the URL check of
  // routeLink.
  for (const char* l : {"pelkdrive://a", "pelkdrive://b", "pelkdrive://c"}) r.handOffLink(l);
  // "/opt/./pelkDrive" reduces to the own original set above, so unlessSame answers none although
  // a candidate was given.
  r.setHandOffTarget(std::string("/opt/./pelkDrive"));
  EXPECT_EQ(r.handOffTarget(), std::nullopt);
  // A refused candidate still counts as a decision; otherwise later links would wait for good.
  EXPECT_TRUE(r.handOffDecided());
  EXPECT_TRUE(f.started.empty());
  // The whole log is compared: the refusal names the candidate as it was given, and the three
  // waiting links share one line with their number.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "pelkDrive[host] error: not handing pelkdrive:// links to /opt/./pelkDrive: it is this copy's own "
                "original, and they would come back here",
                "pelkDrive[host] error: dropped 3 pelkdrive:// link(s): no installed copy to hand them to"}));
  // After the decision a link is no longer kept, so it is dropped with a line of its own.
  r.handOffLink("pelkdrive://d");
  EXPECT_EQ(log.lines().back(), "pelkDrive[host] error: dropped a pelkdrive:// link: no installed copy to hand it to");
}

TEST(LinkRouter, NoCandidateAndNothingWaitingWritesNothing) {
  LogCapture log;
  RouterFixture f;
  LinkRouter r = f.make(true);
  // Without a candidate the refusal line does not apply, and without waiting links there is
  // nothing to report as dropped. A plain "no installed copy" is therefore silent.
  r.setHandOffTarget(std::nullopt);
  EXPECT_TRUE(r.handOffDecided());
  EXPECT_TRUE(log.lines().empty());
}

TEST(HandOffQueue, AProgramThatCannotStartIsLogged) {
  LogCapture log;
  TempDir dir("handoff");
  // Declared before the router, whose starter keeps a reference to it. A queue of its own also
  // keeps this test apart from the shared one.
  HandOffQueue queue;
  LinkRouter r(true, {}, [&queue](const std::string& t, std::vector<std::string> a) { queue.push(t, std::move(a)); });
  // The folder exists but holds no bin/pelkDrive, so the start fails with the error text expected
  // below.
  r.setHandOffTarget(dir.path());
  r.handOffLink("pelkdrive://x");
  // The start is tried on the queue's thread, so the log may be read only after the queue has been
  // drained.
  queue.drain();
  EXPECT_EQ(log.matching("could not hand a pelkdrive:// link to " + dir.path() + ": No such file or directory").size(),
            1u);
}

TEST(LinkEvents, LinksReachTheObjectsThreadInOrder) {
  int argc = 1;
  // QCoreApplication keeps references to argc and argv, so all three variables must outlive it.
  char name[] = "links_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  // Created on the test's thread, which is therefore the thread its links have to arrive on.
  LinkEvents events;
  std::vector<QString> got;
  // A connection without a receiver object runs the lambda directly on the thread that emits the
  // signal. The thread comparison therefore shows where LinkEvents emits, with no help from the
  // connection itself.
  QObject::connect(&events, &LinkEvents::linkArrived, [&](const QString& l) {
    EXPECT_EQ(QThread::currentThread(), app.thread());
    got.push_back(l);
  });
  std::thread t([&] {
    for (int i = 0; i < 50; ++i) events.deliver("pelkdrive://n/" + std::to_string(i));
  });
  // The join comes first so that got can be read without a race, and so that all 50 deliveries are
  // finished. If it is still empty then, they are waiting for this thread's event loop.
  t.join();
  EXPECT_TRUE(got.empty());  // nothing runs on the delivering thread
  QCoreApplication::processEvents();
  // An assertion, because the loop below indexes 50 entries.
  ASSERT_EQ(got.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(got[size_t(i)], QString("pelkdrive://n/%1").arg(i));
}

TEST(DesktopEntry, NamesTheSchemeAndTheInstalledProgram) {
  std::ifstream in(PELK_DESKTOP_ENTRY);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  // The line breaks on both sides make this match a whole line. An entry file that could not be
  // read gives an empty text and fails here too.
  EXPECT_NE(text.find("\nMimeType=x-scheme-handler/pelkdrive;\n"), std::string::npos) << text;
  // "%u" is the desktop entry field for one URL, so the program is given the opened link as an
  // argument.
  EXPECT_NE(text.find(std::string("\nExec=") + PELK_DRIVE_EXEC + " %u\n"), std::string::npos) << text;
  // Finding the group header at position 0 means that nothing stands before it.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
}

// A real link peer (the program's link handling alone) with its standard output read line by line.
class Peer {
 public:
  // Its standard error goes to `err` when one is named.
  Peer(const std::string& program, const std::string& runtime, std::vector<std::string> links,
       const std::string& err = {}) {
    int out[2];
    // Both ends close on exec, so neither this peer nor one started later carries a stray copy. A
    // stray write end would keep line() from ever seeing the end of output. The dup2 copy on
    // descriptor 1 lacks the flag and survives the exec.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      if (!err.empty()) {
        // The file is emptied first, so it shows this process's errors alone. Exit code 126 means
        // the redirection failed, 127 that the program could not be started.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
      }
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      // The pointers lead into program and links, which stay alive in the child until execv
      // replaces it. The list has to end in a null pointer.
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (auto& l : links) argv.push_back(l.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its write end just above; otherwise a read would not report the end of
    // output after the child is gone.
    out_ = ::fdopen(out[0], "r");
  }
  ~Peer() {
    // A child already reaped is left alone, because its pid may belong to another process by now.
    // Otherwise the peer is ended and reaped, so a failed test leaves no process behind.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  // The next line, or "" at the end of output.
  std::string line() {
    std::string l;
    char buf[4096];
    // A line longer than the buffer arrives in pieces that are joined until the newline. A link of
    // 65,536 bytes with its newline takes 17 reads of at most 4,095 characters. The call blocks
    // until a line or the end comes, and a last line without a newline is returned as it is.
    while (out_ && std::fgets(buf, sizeof buf, out_)) {
      l += buf;
      if (l.back() == '\n') {
        l.pop_back();
        break;
      }
    }
    return l;
  }
  // Waits for the exit and answers the exit code (-1 for a signal).
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Tells the destructor and running() that the child has been reaped.
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Looks without blocking. waitpid answers 0 while the child runs and its pid once it has ended;
  // that second answer also reaps it and comes only once, so the exit code is kept for code().
  bool running() {
    if (exited_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    return true;
  }
  // Filled in by running() when it sees the exit; wait() returns its code directly instead.
  int code() const { return code_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  bool exited_ = false;
  int code_ = -1;
};

// A file that does not exist reads as an empty text, so a search in it simply finds nothing.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test a new runtime folder, so an instance of one test cannot be reached from another.
// The peers started from `program` are all the same copy and so compete for one lock.
class LinkProcesses : public ::testing::Test {
 protected:
  TempDir runtime{"links"};
  const std::string program = PELK_LINK_PEER_PROGRAM;
};

TEST_F(LinkProcesses, ASecondProcessDeliversItsLinksInOrderAndExitsZero) {
  Peer instance(program, runtime.path(), {});
  // Waiting for "ready" settles who the instance is. Without it the second process could take the
  // lock first and the roles would be swapped.
  ASSERT_EQ(instance.line(), "ready");
  {
    Peer second(program, runtime.path(), {"pelkdrive://auth/callback?code=7"});
    // The sender exits only after the acknowledgement, so a 0 means that the instance has taken
    // the link.
    EXPECT_EQ(second.wait(), 0);
  }
  EXPECT_EQ(instance.line(), "pelkdrive://auth/callback?code=7");
  for (const char* l : {"pelkdrive://one", "pelkdrive://two", "pelkdrive://three"}) {
    Peer next(program, runtime.path(), {l});
    // Each sender is finished before the next starts, which is what makes the expected order
    // certain.
    EXPECT_EQ(next.wait(), 0);
  }
  EXPECT_EQ(instance.line(), "pelkdrive://one");
  EXPECT_EQ(instance.line(), "pelkdrive://two");
  EXPECT_EQ(instance.line(), "pelkdrive://three");
  // Two links in a single delivery keep their order as well, and the upper-case scheme arrives as
  // it was typed.
  Peer several(program, runtime.path(), {"pelkdrive://x", "PELKDRIVE://y"});
  EXPECT_EQ(several.wait(), 0);
  EXPECT_EQ(instance.line(), "pelkdrive://x");
  EXPECT_EQ(instance.line(), "PELKDRIVE://y");
}

// A link longer than an instance takes is refused by the start it was given to, with its line, and
// the start goes on with the others: the second start hands them on and exits 0, a first start
// becomes the instance and routes them; a start left with none reopens the instance.
TEST_F(LinkProcesses, ALinkTooLongForAnInstanceIsRefusedAloneAndTheStartGoesOn) {
  // 27 characters and 102,400 letters make 102,427 bytes, well above the limit of 65,536.
  const std::string big = "pelkdrive://versions?path=/" + std::string(100 * 1024, 'a');
  const std::string at_most = "pelkdrive://x?" + std::string(kLinkMaxBytes - 14, 'b');
  ASSERT_EQ(at_most.size(), kLinkMaxBytes);
  const std::string refused = "pelkDrive[host] error: refused a pelkdrive:// link of " + std::to_string(big.size()) +
                              " bytes: an instance takes at most " + std::to_string(kLinkMaxBytes);
  const std::string err = runtime.join("first.err");
  Peer first(program, runtime.path(), {"pelkdrive://own", big}, err);
  ASSERT_EQ(first.line(), "ready");
  ASSERT_EQ(first.line(), "pelkdrive://own");
  // The refusal is written before the claim, so the line is already in the file once "ready" has
  // been read.
  EXPECT_NE(readAll(err).find(refused), std::string::npos) << readAll(err);
  // The oversized link alone leaves nothing to deliver and is heard as a reopen. Between two
  // others it disappears without disturbing their order, and the link of exactly the limit passes
  // whole.
  const struct {
    std::vector<std::string> links;
    std::vector<std::string> heard;
  } cases[] = {
      {{big}, {"reopened"}},
      {{"pelkdrive://before", big, "pelkdrive://after"}, {"pelkdrive://before", "pelkdrive://after"}},
      {{at_most}, {at_most}},
  };
  int round = 0;
  for (const auto& c : cases) {
    // A file for each round, so that a refusal logged in one cannot satisfy the check of another.
    const std::string second_err = runtime.join("second-" + std::to_string(round++) + ".err");
    Peer second(program, runtime.path(), c.links, second_err);
    EXPECT_EQ(second.wait(), 0) << readAll(second_err);
    const bool has_big = std::find(c.links.begin(), c.links.end(), big) != c.links.end();
    // Compares in both directions: the line must be there when the oversized link was given and
    // must be missing when it was not.
    EXPECT_EQ(readAll(second_err).find(refused) != std::string::npos, has_big) << readAll(second_err);
    for (const auto& heard : c.heard) EXPECT_EQ(first.line(), heard);
  }
  EXPECT_TRUE(first.running());
}

// A second start with nothing to route reaches the instance as a reopen, between the links that
// came before and after it.
TEST_F(LinkProcesses, ASecondStartWithoutLinksReopensTheInstance) {
  Peer instance(program, runtime.path(), {});
  ASSERT_EQ(instance.line(), "ready");
  // The middle start has no links. Its "reopened" has to come out between the two links, which
  // shows that an empty delivery keeps its place in the order.
  for (std::vector<std::string> links : {std::vector<std::string>{"pelkdrive://before"}, std::vector<std::string>{},
                                         std::vector<std::string>{"pelkdrive://after"}}) {
    Peer next(program, runtime.path(), links);
    EXPECT_EQ(next.wait(), 0);
  }
  EXPECT_EQ(instance.line(), "pelkdrive://before");
  EXPECT_EQ(instance.line(), "reopened");
  EXPECT_EQ(instance.line(), "pelkdrive://after");
}

TEST_F(LinkProcesses, TwoStartedAtOnceLeaveOneInstanceWithBothLinks) {
  // Which process wins depends on timing, so the race is run three times, each in an empty runtime
  // folder.
  for (int round = 0; round < 3; ++round) {
    TempDir fresh("links-race");
    Peer a(program, fresh.path(), {"pelkdrive://a"});
    Peer b(program, fresh.path(), {"pelkdrive://b"});
    // Neither is waited for beforehand, so both really compete for the lock. The loser ends after
    // delivering its link.
    ASSERT_TRUE(eventually([&] { return !a.running() || !b.running(); }));
    // running() has noted the exit by now and keeps answering false for that peer, so these two
    // lines choose consistently.
    Peer& gone = a.running() ? b : a;
    Peer& kept = a.running() ? a : b;
    EXPECT_EQ(gone.code(), 0);
    EXPECT_TRUE(kept.running());
    std::vector<std::string> lines;
    // The winner prints "ready", its own link and the loser's link. Either link may be its own, so
    // the lines are sorted before they are compared.
    for (int i = 0; i < 3; ++i) lines.push_back(kept.line());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"pelkdrive://a", "pelkdrive://b", "ready"})) << round;
  }
}

TEST_F(LinkProcesses, APeerOfAnotherUserIsNotHeard) {
  Peer instance(program, runtime.path(), {});
  ASSERT_EQ(instance.line(), "ready");
  // The folder is worked out as the program sees it, so that linkPlaces gives the very socket the
  // running instance listens on.
  auto copy = copyFolderOfProgram(program);
  ASSERT_TRUE(copy);
  auto places = linkPlaces(runtime.path() + "/pelkDrive", *copy);
  // Even with the folders and the socket opened to everyone, the uid check keeps the peer out.
  ASSERT_EQ(::chmod(runtime.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((runtime.path() + "/pelkDrive").c_str(), 0755), 0);
  // Connecting to a socket file needs write permission on it, which this gives to every user.
  ASSERT_EQ(::chmod(places.socket.c_str(), 0666), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // The group changes first, because after giving up the user id the process could no longer
    // change it. The test needs the right to switch ids; without it the child ends with 2 and the
    // test fails.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    // Speaks the protocol itself (the sender's own check would stop it before the instance's).
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", places.socket.c_str());
    // A separate exit code, so that a peer stopped by file permissions is not taken for one turned
    // away by the uid check.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
    const std::string link = "pelkdrive://intruder";
    // The frame is the number 20 in four bytes, then the 20 bytes of the link. The number is
    // copied from memory as it lies, which fits the protocol on a little-endian host.
    const uint32_t len = uint32_t(link.size());
    std::string frame(reinterpret_cast<const char*>(&len), 4);
    frame += link;
    (void)!::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // Four bytes back would be an acknowledgement, which means the link was taken: exit code 1. A
    // closed connection or an error gives fewer and counts as not heard.
    char ack[4];
    ::_exit(::recv(fd, ack, 4, MSG_WAITALL) == 4 ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the peer at uid 65534 was heard";
  // A delivery from the instance's own user still works afterwards. Because lines come in order,
  // an accepted foreign link would have been printed before this one.
  Peer ours(program, runtime.path(), {"pelkdrive://ours"});
  EXPECT_EQ(ours.wait(), 0);
  EXPECT_EQ(instance.line(), "pelkdrive://ours");  // the intruder's link never arrived
}

TEST_F(LinkProcesses, HandedLinksReachTheOtherCopyInOrder) {
  TempDir other("other-copy");
  std::filesystem::create_directories(other.join("bin"));
  // The same program in another folder has another real path, so it gets its own socket and lock
  // although the runtime folder is shared.
  std::filesystem::copy_file(program, other.join("bin/pelkDrive"));
  std::filesystem::permissions(other.join("bin/pelkDrive"), std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);  // for the handing programs; no threads of ours read it
  Peer target(other.join("bin/pelkDrive"), runtime.path(), {});
  ASSERT_EQ(target.line(), "ready");
  // And this build's own copy runs too: the links must not reach it.
  Peer self(program, runtime.path(), {});
  ASSERT_EQ(self.line(), "ready");

  HandOffQueue queue;
  LinkRouter r(true, {}, [&queue](const std::string& t, std::vector<std::string> a) { queue.push(t, std::move(a)); });
  // These wait in the router until the target is set in the next line, which releases them in
  // order.
  for (const char* l : {"pelkdrive://first", "pelkdrive://second", "pelkdrive://third"}) r.routeLink(l);
  r.setHandOffTarget(other.path());
  // Waits for the queue's work, which runs on another thread, before the target's output is
  // checked.
  queue.drain();
  EXPECT_EQ(target.line(), "pelkdrive://first");
  EXPECT_EQ(target.line(), "pelkdrive://second");
  EXPECT_EQ(target.line(), "pelkdrive://third");
  ::kill(self.pid(), SIGTERM);
  // The signal just sent closes the output, so this read ends. An empty answer means the end was
  // reached with no link printed before it.
  EXPECT_EQ(self.line(), "");  // it heard nothing before it ended
}

#ifdef PELK_DRIVE_PROGRAM
TEST_F(LinkProcesses, TheProgramItselfHandsItsLinkToTheRunningOneAndExitsZero) {
  // The application's own program, headless, with this test's runtime folder.
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen",
                               "QT_QUICK_BACKEND=software", "HOME=" + runtime.path()};
  // Starts the program with the environment listed above, whose home and runtime folder both lie
  // in this test's folder.
  auto spawn = [&](std::vector<std::string> args) { return pelk::testing::spawn_program(args, env, runtime.path()); };
  // Installed in the test's home: a copy anywhere else would only offer to move itself.
  const std::string program = testing::installedProgram(runtime.path(), PELK_DRIVE_PROGRAM);
  ASSERT_FALSE(program.empty());
  auto copy = copyFolderOfProgram(program);
  ASSERT_TRUE(copy);
  auto places = linkPlaces(runtime.path() + "/pelkDrive", *copy);
  pid_t first = spawn({program});
  // A delivery without links serves as the probe: it succeeds once the instance listens and
  // acknowledges. The instance hears each successful one as a reopen, which does no harm here.
  ASSERT_TRUE(eventually([&] { return deliverLinks(places.socket, {}).ok(); }));
  pid_t second = spawn({program, "pelkdrive://auth/callback?code=1"});
  int status = 0;
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // With WNOHANG, 0 means that the child has not ended.
  EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0);  // the first still runs
  ::kill(first, SIGTERM);
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  // A normal exit with 0 is required, so the program has to answer SIGTERM by shutting down and
  // not be killed by it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The installed copy (at ~/.local/opt/pelkDrive) routes the sign-in callback a second start hands
// it in the same process at once: the callback reaches the first one's sign-in gate, which, with no
// sign-in waiting, refuses it and says so.
TEST_F(LinkProcesses, TheInstalledProgramGivesAHandedSignInCallbackToItsSignInGate) {
  const std::string home = runtime.path() + "/home";
  const std::string installed = testing::installedProgram(home, PELK_DRIVE_PROGRAM);
  ASSERT_FALSE(installed.empty());
  const std::string log = runtime.path() + "/first.log";
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen",
                               "QT_QUICK_BACKEND=software", "HOME=" + home};
  // The environment is a list written out here, so the sanitizer options of the test run have to
  // be added by hand.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
  auto spawn = [&](std::vector<std::string> args, const std::string& err) {
    return pelk::testing::spawn_program(args, env, runtime.path(), err.empty() ? "/dev/null" : err);
  };
  auto copy = copyFolderOfProgram(installed);
  ASSERT_TRUE(copy);
  auto places = linkPlaces(runtime.path() + "/pelkDrive", *copy);
  pid_t first = spawn({installed}, log);
  ASSERT_TRUE(eventually([&] { return deliverLinks(places.socket, {}).ok(); }));
  pid_t second = spawn({installed, "pelkdrive://auth/callback?code=1&state=s1"}, "");
  int status = 0;
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Reads the file again at each call, because the first program goes on writing to it.
  auto logged = [&] {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // The second program's exit only proves that the link was acknowledged. The gate's answer may be
  // logged later, so it is polled for.
  EXPECT_TRUE(eventually([&] {
    return logged().find("refused a sign-in callback: no sign-in is waiting") != std::string::npos;
  })) << logged();
  ::kill(first, SIGTERM);
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << logged();
  // Looked for only after the exit, when the log is complete.
  EXPECT_NE(logged().find("eject approval unregistered"), std::string::npos) << logged();
}

// The links a person found the installed program taking badly, each handed by a second start of
// the real program to the first: every second start exits 0; the first says it ignored each link
// no route takes (the link that names no drive's question, the path climbing out, the malformed,
// the versions ask with a NUL in its path); the link too long for it is refused by the second
// start with its line; the first still runs and ends cleanly.
TEST_F(LinkProcesses, TheInstalledProgramIgnoresOrRefusesLinksItCannotTakeAndGoesOn) {
  const std::string home = runtime.path() + "/home";
  const std::string installed = testing::installedProgram(home, PELK_DRIVE_PROGRAM);
  ASSERT_FALSE(installed.empty());
  const std::string log = runtime.path() + "/first.log";
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen",
                               "QT_QUICK_BACKEND=software", "HOME=" + home};
  if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
  auto copy = copyFolderOfProgram(installed);
  ASSERT_TRUE(copy);
  auto places = linkPlaces(runtime.path() + "/pelkDrive", *copy);
  pid_t first = pelk::testing::spawn_program({installed}, env, runtime.path(), log);
  ASSERT_TRUE(eventually([&] { return deliverLinks(places.socket, {}).ok(); }));

  const std::string big = "pelkdrive://versions?path=/" + std::string(100 * 1024, 'a');
  // The first four links are short enough to be delivered and have to be ignored by the running
  // program. The last, at 102,427 bytes, is refused before delivery, and its start goes on as one
  // without links.
  const struct {
    std::string link;
    bool refusedHere;  // by the second start itself; else ignored by the first
  } cases[] = {
      {"pelkdrive://format-disk", false},
      {"pelkdrive://../../etc/passwd", false},
      {"pelkdrive://versions?%zz&&=", false},
      {"pelkdrive://versions?token=5B1F0E5C-8D3A-4C43-9B1E-2A6F3C7D9E01&drive=drive-AB12CD34.sock&path=/a%00b", false},
      {big, true},
  };
  size_t ignored = 0;
  int round = 0;
  for (const auto& c : cases) {
    const std::string err = runtime.path() + "/second-" + std::to_string(round++) + ".log";
    pid_t second = pelk::testing::spawn_program({installed, c.link}, env, runtime.path(), err);
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    // Even the start that refuses its link ends with 0, since it still delivers an empty list.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << readAll(err);
    // True on one side only is a failure, so a refusal that is missing and one that is not wanted
    // are both caught.
    EXPECT_EQ(readAll(err).find("refused a pelkdrive:// link of " + std::to_string(big.size()) + " bytes") !=
                  std::string::npos,
              c.refusedHere)
        << readAll(err);
    // Ends at 4 and is the number of lines expected in the first program's log.
    if (!c.refusedHere) ++ignored;
  }
  const std::string line = "pelkDrive[host] default: ignored a pelkdrive:// URL that is not the sign-in callback";
  auto count = [&] {
    const std::string text = readAll(log);
    size_t n = 0;
    // Each search starts one character behind the last hit, so every occurrence is counted once.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  // Requires the exact number: too few lines are waited for, and too many can never become equal
  // again, since the log only grows.
  EXPECT_TRUE(eventually([&] { return count() == ignored; })) << readAll(log);
  // The sentence about a drive that gave no answer must be missing: none of these links may have
  // become a question to a drive.
  EXPECT_EQ(readAll(log).find("didn\u2019t answer for this drive"), std::string::npos) << readAll(log);
  int status = 0;
  // Checked before the signal is sent, so an earlier crash cannot pass for the orderly end tested
  // below.
  EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0);  // the first still runs
  ::kill(first, SIGTERM);
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << readAll(log);
}
#endif

}  // namespace
}  // namespace pelk::spine
