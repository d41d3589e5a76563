// The test server program as its users run it: the port it prints, the address it serves, how it
// stops, the arguments it refuses.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

namespace pelk::smb::testing {
namespace {

using namespace std::chrono_literals;

// Owns one server process and the read end of its output pipe. A pid above 0 means the process has
// not been reaped, so leaving a test early, by a failed assertion or a timeout, still kills it and
// waits for it.
struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's standard output
  std::string err_path;

  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }

  // The first line the child prints, waiting at most a minute.
  std::string first_line() const {
    // Reads a byte at a time, so nothing after the newline is taken from the pipe. A timeout, end
    // of file or read error gives back what has arrived, possibly an empty string.
    std::string line;
    while (true) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 60'000) <= 0) return line;
      char c;
      if (read(out, &c, 1) != 1 || c == '\n') return line;
      line.push_back(c);
    }
  }
  // The exit status once the child ends within `bound`, else none.
  std::optional<int> exit_within(std::chrono::milliseconds bound) {
    // A pidfd becomes readable when the child ends, so the wait is the exit itself, not a poll.
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (exited < 0) return std::nullopt;
    pollfd on_exit{exited, POLLIN, 0};
    const int ready = ::poll(&on_exit, 1, static_cast<int>(bound.count()));
    ::close(exited);
    int status = 0;
    // On a timeout poll gives 0 and pid stays set, which leaves the kill to the destructor. When
    // the pidfd is readable the child has already ended, so waitpid does not block.
    if (ready != 1 || waitpid(pid, &status, 0) != pid) return std::nullopt;
    // The kernel may reuse a reaped pid, so it is forgotten here; otherwise the destructor could
    // send SIGKILL to an unrelated process.
    pid = -1;
    // Death by signal stays distinct from an exit: a child that SIGTERM (15) kills outright gives
    // 143, not the 0 the tests expect of an orderly stop.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string errors() const {
    std::ifstream f(err_path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// Returns void because the ASSERT macros need it, and so fills in the caller's Child. Standard
// output goes to the pipe for first_line, standard error to a file in `dir` for errors.
void start(Child& c, const std::vector<std::string>& args, const pelk::testing::TempDir& dir) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  c.err_path = dir.join("stderr");
  std::vector<std::string> argv = {SMB_TEST_SERVER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  c.pid = fork();
  ASSERT_GE(c.pid, 0);
  if (c.pid == 0) {
    dup2(fds[1], 1);
    // O_TRUNC empties the file for each start, so errors() cannot find a sentence left by an
    // earlier child in the same folder.
    const int err = open(c.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    close(fds[0]);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and 127 matches none of the statuses the tests expect.
    _exit(127);
  }
  // While the parent held this write end, a child that died without printing would never give end
  // of file, and first_line would sit out its timeout.
  close(fds[1]);
  c.out = fds[0];
}

// Connects to the address and port; gives 0 or the errno of the failure.
int connect_to(in_addr_t address, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = address;
  // The errno is taken before close, which may overwrite it.
  const int r = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
  close(fd);
  return r;
}

// An IPv4 address of this machine outside 127/8, if it has one.
std::optional<in_addr_t> other_local_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<in_addr_t> found;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const in_addr_t a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    if ((ntohl(a) >> 24) != 127) found = a;
  }
  freeifaddrs(list);
  return found;
}

uint16_t port_of(const std::string& line) {
  const std::string prefix = "listening 127.0.0.1:";
  EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
  return static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));
}

TEST(TestServerProgram, ServesLoopbackOnlyAndStopsWithin1sOfSigterm) {
  pelk::testing::TempDir dir("smb-test-server");
  Child c;
  start(c, {"--port", "0", "--share", "work=" + dir.path() + ",streams", "--threads", "2"}, dir);
  const uint16_t port = port_of(c.first_line());
  ASSERT_GT(port, 0);
  EXPECT_EQ(connect_to(htonl(INADDR_LOOPBACK), port), 0);
  // On a machine with loopback addresses only, this check is skipped.
  if (auto other = other_local_address()) {
    EXPECT_EQ(connect_to(*other, port), ECONNREFUSED) << "the server must not be reachable off loopback";
  }
  // An idle connection does not hold the stop back.
  const int held = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  kill(c.pid, SIGTERM);
  // No value compares unequal to 0, so a server still running after a second fails here just as a
  // bad exit status does.
  EXPECT_EQ(c.exit_within(1000ms), 0) << c.errors();
  close(held);
}

struct Refusal {
  std::vector<std::string> args;
  std::string sentence;
};

// Each argument list must end the program with status 2 and its sentence on standard error. The
// sentence is searched for as a substring, so the last case fixes only the start of its message.
TEST(TestServerProgram, RefusesWhatItCannotServe) {
  pelk::testing::TempDir dir("smb-test-server");
  const std::vector<Refusal> refusals = {
      {{"--bogus", "1"}, "unknown argument --bogus"},
      {{"--share", "work"}, "bad value for --share: work"},
      {{"--share", "work=" + dir.path() + ",fast"}, "bad value for --share: work=" + dir.path() + ",fast"},
      {{"--delay", "sleep=5"}, "bad value for --delay: sleep=5"},
      {{"--fault", "open=0x12345678"}, "bad value for --fault: open=0x12345678"},
      {{"--log", "loud"}, "bad value for --log: loud"},
      {{"--threads", "0"}, "bad value for --threads: 0"},
      {{"--user", "bench"}, "--user and --password go together"},
      {{"--port"}, "missing value after --port"},
      {{"--share", "a=" + dir.path(), "--share", "A=" + dir.path()}, "share `A` is declared more than once"},
      {{"--share", "gone=" + dir.join("missing")}, "share gone: "},
  };
  for (const Refusal& r : refusals) {
    Child c;
    start(c, r.args, dir);
    EXPECT_EQ(c.exit_within(60'000ms), 2) << r.sentence;
    EXPECT_NE(c.errors().find("smb_test_server: " + r.sentence), std::string::npos) << c.errors();
  }
}

TEST(TestServerProgram, TakesFaultsByNameOrStatus) {
  pelk::testing::TempDir dir("smb-test-server");
  Child c;
  start(c, {"--share", "work=" + dir.path(), "--fault", "open=access-denied", "--fault", "list-dir=0xC000000F",
            "--delay", "read=5", "--user", "bench", "--password", "pw", "--max-read", "65536", "--log", "warn"},
        dir);
  // The port is not needed; reading the line waits until the server is up, so SIGTERM tests its
  // stop and not its startup.
  port_of(c.first_line());
  kill(c.pid, SIGTERM);
  EXPECT_EQ(c.exit_within(60'000ms), 0) << c.errors();
}

}  // namespace
}  // namespace pelk::smb::testing
