// A daemon that holds its peers to the trust file: this test program is listed in it as the
// daemon, and copies of the small client stand for the application, the SMB server and a
// stranger. Tests run as root, so the trust file made here is root-owned.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daemon/service/serve/listener/listener.h"
#include "daemon/service/testing/serving_fixture.h"
#include "platform/crypto.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::listener {
namespace {

using testing::StubOp;

// Digests the file's raw bytes, the form in which the trust file lists a program. A path that
// cannot be opened reads as no bytes, so it still gives a digest.
std::string digest_hex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return platform::to_hex(platform::sha256(platform::as_bytes(bytes)));
}

// What one client run left behind. exit_code stays -1 when the pipe could not be made or a signal
// ended the child; lines holds its standard output without the newlines.
struct ClientRun {
  int exit_code = -1;
  std::vector<std::string> lines;
  // Skips the first line's four-character prefix and parses the number after it, so the client
  // must print its process id first. No output gives -1.
  int pid() const { return lines.empty() ? -1 : std::stoi(lines[0].substr(4)); }
};

// Runs a program to its end (within a bound no machine reaches), as uid when one is given.
ClientRun run(const std::vector<std::string>& argv, uid_t uid = ::geteuid()) {
  int out[2];
  if (::pipe(out) != 0) return {};
  // These pointers borrow argv's own strings, which live until the exec; execv needs the closing
  // null pointer.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    // The group changes first, because a process that has given up root may no longer change it.
    // Exit code 99 means the switch of user failed and 98 that the exec did, so neither passes for
    // a client's own 0 or 1.
    if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(99);
    ::execv(args[0], args.data());
    ::_exit(98);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  pollfd p{out[0], POLLIN, 0};
  // The 60 seconds bound each wait for output, not the whole run. With the parent's write end
  // closed, read answers 0 once the child's side is closed, which ends the loop.
  while (::poll(&p, 1, 60'000) > 0) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  ::kill(child, SIGKILL);  // only when it outlived the bound; harmless once it has ended
  int status = 0;
  ::waitpid(child, &status, 0);
  ClientRun r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Splits at newlines: "a\nb\n" gives "a" and "b", with no empty line after the last newline. A
  // last line without a newline is kept, its end being the end of the text.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    r.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return r;
}

// The client prints reply bodies in hex, so expected text is compared in that form: "hi" is 6869.
std::string hex(const std::string& text) { return platform::to_hex(platform::as_bytes(text)); }

// Each test gets a fresh folder with three copies of one client binary. Their bytes, and so their
// digests, are the same; the stranger differs from the application by its path, which the trust
// file does not list.
class EnforcingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test sees the empty paths.
    if (::geteuid() != 0) GTEST_SKIP() << "the trust file must be owned by root";
    app_ = copy_client("pelkos-app");
    smb_ = copy_client("pelkos-smb");
    stranger_ = copy_client("stranger");
    // The running test binary lists itself under its real path, since a daemon that does not meet
    // the requirement itself does not enforce it on peers. Each line is a name, a digest and a
    // path.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    trust_ = dir_.write("trust", "pelkos-daemon " + digest_hex(self) + " " + self + "\n" +
                                     "com.omberlux.pelkos " + digest_hex(app_) + " " + app_ + "\n" +
                                     "pelkos-smb " + digest_hex(smb_) + " " + smb_ + "\n");
    ::chmod(trust_.c_str(), 0644);
    handler_ = std::make_shared<testing::StubHandler>(clock_);
  }

  std::string copy_client(const std::string& name) {
    const std::string path = dir_.join(name);
    std::filesystem::copy_file(PELK_DAEMON_CLIENT, path);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Binds as the fleet socket, position 0. An empty trust path gives a daemon that does not
  // enforce. A failed bind is reported here and answers null, so callers assert before going on.
  std::unique_ptr<Listener> bind(const std::string& trust) {
    ListenerSetup s;
    s.handler = handler_;
    s.peers = std::make_shared<peer::PeerCheck>(trust);
    s.log = log_.sink();
    // The lambda holds its own share of the clock. Time stands still until a test moves it, which
    // fixes the window that refusals are tallied in.
    s.clock = [clock = clock_] { return clock->now.load(); };
    auto listener = listen(socket_, 0, s);
    EXPECT_TRUE(listener.ok()) << (listener.ok() ? "" : listener.error().text);
    return listener.ok() ? std::move(*listener) : nullptr;
  }

  // Declared before socket_, whose initializer calls dir_.join: members are initialized in
  // declaration order.
  testing::TempDir dir_{"enforcing"};
  std::string socket_ = dir_.join("pelkos.sock");
  std::string app_, smb_, stranger_, trust_;
  std::shared_ptr<testing::StillClock> clock_ = std::make_shared<testing::StillClock>();
  testing::MemoryLog log_;
  std::shared_ptr<testing::StubHandler> handler_;
};

TEST_F(EnforcingTest, TheAppIsServedAndAStrangerClosedWithoutAReplyAndLoggedOncePer300Seconds) {
  auto listener = bind(trust_);
  ASSERT_TRUE(listener);
  EXPECT_EQ(log_.count("Team Drive on " + socket_ + " (mode 0600, peer code-signature enforcement ON)"), 1u)
      << log_.text();

  ClientRun app = run({app_, socket_, "1", "6869"});
  EXPECT_EQ(app.exit_code, 0);
  ASSERT_EQ(app.lines.size(), 2u);
  EXPECT_EQ(app.lines[1], "80 6869");

  // All three come at the same clock reading, so they fall into one tally window: the first is
  // logged with its pid and the other two are just counted.
  std::vector<ClientRun> strangers;
  for (int i = 0; i < 3; ++i) strangers.push_back(run({stranger_, socket_, "1", "6869"}));
  for (const auto& s : strangers) {
    EXPECT_EQ(s.exit_code, 1);
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[1].rfind("no reply", 0), 0u) << s.lines[1];
  }
  EXPECT_EQ(log_.count("REFUSED"), 1u) << log_.text();
  EXPECT_EQ(log_.count("pelkos-daemon: REFUSED a connection from pid " + std::to_string(strangers[0].pid()) +
                       ": does not satisfy: (identifier \"com.omberlux.pelkos\""),
            1u)
      << log_.text();

  // 301 seconds is past the 300-second window, so the next refusal is logged again and carries the
  // count held back: three refusals less the one logged is 2.
  clock_->now += 301 * int64_t{1'000'000'000};
  ClientRun later = run({stranger_, socket_, "1"});
  EXPECT_EQ(later.exit_code, 1);
  EXPECT_EQ(log_.count("REFUSED a connection from pid " + std::to_string(later.pid())), 1u) << log_.text();
  EXPECT_EQ(log_.count("(2 more like it since this was last said)"), 1u) << log_.text();
  EXPECT_EQ(log_.count("UNVERIFIED"), 0u);
}

// The SMB client is in the trust file and so is admitted, but it does not meet the application
// requirement that op 53 asks for.
TEST_F(EnforcingTest, AReservedOperationIsServedToTheAppAloneAndTheConnectionGoesOn) {
  auto listener = bind(trust_);
  ASSERT_TRUE(listener);
  const std::string refusal = "only the PELK Drive app may move a drive's offline files; this process is not it";
  ClientRun smb = run({smb_, socket_, "53", "--times", "2"});
  EXPECT_EQ(smb.exit_code, 0);
  ASSERT_EQ(smb.lines.size(), 4u);
  // A reply prints as its frame kind and its body in hex: ff is the error text and 80 a success.
  // The second refusal shows that the connection outlived the first.
  EXPECT_EQ(smb.lines[1], "ff " + hex(refusal));
  EXPECT_EQ(smb.lines[3], "ff " + hex(refusal));
  // Refused operations are not tallied as refused connections are, so both attempts are logged.
  EXPECT_EQ(log_.count("pelkos-daemon: refused op 53 from pid " + std::to_string(smb.pid()) + ": " + refusal), 2u)
      << log_.text();

  ClientRun app = run({app_, socket_, "53"});
  EXPECT_EQ(app.exit_code, 0);
  ASSERT_EQ(app.lines.size(), 2u);
  EXPECT_EQ(app.lines[1], "80 ");
  // Capitals mark a refused connection; the "refused op" lines above do not match.
  EXPECT_EQ(log_.count("REFUSED"), 0u) << log_.text();
}

// The same process id, and the same start time, but another program after an exec: the verdict
// kept for the application's program must not carry over to it.
TEST_F(EnforcingTest, AProcessThatExecsAnotherProgramIsCheckedAfresh) {
  auto listener = bind(trust_);
  ASSERT_TRUE(listener);
  ClientRun both = run({app_, socket_, "1", "6869", "--then-exec", stranger_, socket_, "1", "6869"});
  ASSERT_EQ(both.lines.size(), 4u);
  EXPECT_EQ(both.lines[0], both.lines[2]);  // one process id
  EXPECT_EQ(both.lines[1], "80 6869");
  EXPECT_EQ(both.lines[3].rfind("no reply", 0), 0u) << both.lines[3];
  EXPECT_EQ(both.exit_code, 1);
}

TEST_F(EnforcingTest, AProcessOfAnotherUserIsRefusedEvenByAnUnsignedDaemon) {
  // Without enforcement a stranger of the daemon's own user would be served, so a refusal here can
  // come only from the user check.
  auto listener = bind("");
  ASSERT_TRUE(listener);
  // Let the other user reach the socket, so only the check stands in its way.
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(socket_.c_str(), 0666);
  ClientRun other = run({stranger_, socket_, "1"}, 65534);
  EXPECT_EQ(other.exit_code, 1);
  // Two lines show that the client itself ran: a failed user switch or exec would have printed
  // nothing.
  ASSERT_EQ(other.lines.size(), 2u) << (other.lines.empty() ? "" : other.lines[0]);
  EXPECT_EQ(other.lines[1].rfind("no reply", 0), 0u) << other.lines[1];
  EXPECT_EQ(log_.count("pelkos-daemon: REFUSED a connection from pid " + std::to_string(other.pid()) +
                       ": runs as uid 65534 and this daemon as uid 0"),
            1u)
      << log_.text();
}

}  // namespace
}  // namespace pelk::listener
