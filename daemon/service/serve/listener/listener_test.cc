#include "daemon/service/serve/listener/listener.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "daemon/service/serve/listener/socket_address.h"
#include "daemon/service/testing/serving_fixture.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "testing/daemon_client.h"
#include "testing/descriptors_used_up.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"
#include "testing/thread_refusal.h"

namespace pelk::listener {
namespace {

using testing::StubOp;

class ListenerTest : public ::testing::Test {
 protected:
  ListenerTest() : handler_(std::make_shared<testing::StubHandler>(clock_)) {}

  ListenerSetup setup() {
    ListenerSetup s;
    s.handler = handler_;
    s.peers = std::make_shared<peer::PeerCheck>("");  // a build-tree daemon: unsigned
    s.log = log_.sink();
    s.clock = [clock = clock_] { return clock->now.load(); };
    s.wall_millis = [] { return int64_t{1234}; };
    return s;
  }

  std::unique_ptr<Listener> bind(const std::string& path, ListenerSetup with) {
    auto listener = listen(path, 0, std::move(with));
    EXPECT_TRUE(listener.ok()) << (listener.ok() ? "" : listener.error().text);
    return listener.ok() ? std::move(*listener) : nullptr;
  }
  std::unique_ptr<Listener> bind(const std::string& path) {
    auto listener = listen(path, 0, setup());
    EXPECT_TRUE(listener.ok()) << (listener.ok() ? "" : listener.error().text);
    return listener.ok() ? std::move(*listener) : nullptr;
  }

  testing::TempDir dir_{"listener"};
  std::shared_ptr<testing::StillClock> clock_ = std::make_shared<testing::StillClock>();
  testing::MemoryLog log_;
  std::shared_ptr<testing::StubHandler> handler_;
};

std::string text_of(const std::vector<uint8_t>& body) { return std::string(body.begin(), body.end()); }

// A client connection kept open; its reads give up after a minute, so a connection the listener
// neither serves nor closes fails the test instead of hanging it.
struct Client {
  int fd = -1;
  explicit Client(const std::string& path) {
    auto connected = connect_unix(path);
    EXPECT_TRUE(connected.ok()) << (connected.ok() ? "" : connected.error().text);
    if (!connected.ok()) return;
    fd = *connected;
    timeval minute{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &minute, sizeof minute);
  }
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Whether an echo on this connection is answered; false when the listener closed it unserved.
  bool served() const {
    if (fd < 0 || !wire::write_frame(fd, StubOp::kEcho, wire::Bytes{'s'}).ok()) return false;
    auto reply = wire::read_frame(fd);
    if (!reply.ok()) {
      EXPECT_TRUE(reply.error().peer_left()) << reply.error().text;
      return false;
    }
    return reply->kind == wire::kSuccess;
  }
};

using testing::DescriptorsUsedUp;

TEST_F(ListenerTest, BindsItsSocketMode0600AndReplacesAStaleFile) {
  const std::string path = dir_.join("pelkos.sock");
  std::ofstream(path) << "left by an earlier run";
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(log_.count("Team Drive on " + path +
                       " (mode 0600, peer code-signature enforcement OFF: this daemon is not signed by the PELK "
                       "team, so it cannot hold a peer to a requirement it does not meet itself)"),
            1u)
      << log_.text();
  auto reply = testing::daemon_request(path, StubOp::kEcho, wire::Bytes{'h', 'i'});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->reply.kind, wire::kSuccess);
  EXPECT_EQ(reply->text(), "hi");
}

// The working directory here is a folder that was removed: a bind that moved into the socket's
// folder could not come back to it.
TEST_F(ListenerTest, ALongPathBindsThroughItsFolderAndNeverMovesTheWorkingDirectory) {
  std::string folder = dir_.path() + "/";
  folder += std::string(120 - folder.size() - std::string("/pelkos.sock").size(), 'g');
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/pelkos.sock";
  ASSERT_EQ(path.size(), 120u);

  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  const std::string gone = dir_.join("gone");
  ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  struct stat here {};
  ASSERT_EQ(::stat(".", &here), 0);

  auto listener = bind(path);
  struct stat after {};
  ASSERT_EQ(::stat(".", &after), 0);
  const bool same_directory = here.st_ino == after.st_ino && here.st_dev == after.st_dev;
  ASSERT_EQ(::chdir(before), 0);
  ASSERT_TRUE(listener);
  EXPECT_TRUE(same_directory);
  EXPECT_EQ(log_.count(path + " is 120 bytes and sun_path holds 107; binding it as /proc/self/fd/"), 1u) << log_.text();
  auto reply = testing::daemon_request(path, StubOp::kEcho, wire::Bytes{'o', 'k'});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->text(), "ok");
}

TEST_F(ListenerTest, PathsThatCannotBeBoundSayWhy) {
  const std::string long_name = dir_.join(std::string(110, 'n'));
  const std::string missing = dir_.join("no-container/pelkos.sock");
  struct Case {
    std::string path;
    std::string text;
    bool permanent;
  } cases[] = {
      {long_name, "cannot bind " + long_name + ": " + long_name + " is " + std::to_string(long_name.size()) +
                      " bytes and sun_path holds 107; its file name alone does not fit either",
       false},
      {missing, "cannot bind " + missing + ": its directory " + dir_.join("no-container") +
                    " does not exist. The app group container is created the first time the app runs, so open "
                    "the app once.",
       true},
  };
  for (const auto& c : cases) {
    auto listener = listen(c.path, 0, setup());
    ASSERT_FALSE(listener.ok()) << c.path;
    EXPECT_EQ(listener.error().text, c.text);
    EXPECT_EQ(listener.error().permanent, c.permanent) << c.path;
  }
}

// Failures of every kind on one connection: each is answered with its stamp and logged, and the
// connection serves the request after it.
TEST_F(ListenerTest, AFailedOperationIsAnsweredWithItsStampAndTheConnectionGoesOn) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  auto fd = connect_unix(path);
  ASSERT_TRUE(fd.ok());
  struct Case {
    uint8_t op;
    uint8_t kind;
    std::string text;
    std::string failure_class;
  } cases[] = {
      {StubOp::kFailDisk, 0xFF, "disk broke", "disk"},
      {StubOp::kRefuseF9, 0xF9, "moved under a reader", "app-compat"},
      {StubOp::kOverCap, 0xFF, "reply of 268435457 bytes is over the 268435456-byte frame cap", "unclassified"},
      {StubOp::kEcho, 0x80, "", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(wire::write_frame(*fd, c.op, {}).ok());
    auto reply = wire::read_frame(*fd);
    ASSERT_TRUE(reply.ok()) << "op " << int(c.op) << ": " << reply.error().text;
    EXPECT_EQ(reply->kind, c.kind) << int(c.op);
    if (c.kind == 0x80) continue;
    const std::string body = text_of(reply->body);
    const std::string head = c.text + " [op ";
    ASSERT_EQ(body.substr(0, head.size()), head) << body;
    const std::string op_id = body.substr(head.size(), 12);
    EXPECT_EQ(body.substr(head.size() + 12), ", class " + c.failure_class + "]");
    EXPECT_EQ(log_.count("pelkos-daemon: Team Drive: op " + std::to_string(c.op) + " FAILED [op=" + op_id +
                         " class=" + c.failure_class + "]: " + c.text),
              1u)
        << log_.text();
  }
  ::close(*fd);
}

// A client that reads the head of a long reply and goes: with SIGPIPE at its default the write
// into its closed connection would end this process.
TEST_F(ListenerTest, AClientGoneInTheMiddleOfAReplyLeavesTheDaemonServing) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  ::signal(SIGPIPE, SIG_DFL);
  for (int i = 0; i < 3; ++i) {
    auto fd = connect_unix(path);
    ASSERT_TRUE(fd.ok());
    ASSERT_TRUE(wire::write_frame(*fd, StubOp::kLong, {}).ok());
    uint8_t head[5];
    ASSERT_EQ(::read(*fd, head, sizeof head), 5);
    ::close(*fd);
  }
  ASSERT_TRUE(testing::eventually([&] { return handler_->ended().size() == 3; }));
  auto reply = testing::daemon_request(path, StubOp::kEcho, wire::Bytes{'u', 'p'});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->text(), "up");
  EXPECT_EQ(log_.count("connection ended"), 0u) << log_.text();
}

TEST_F(ListenerTest, SlowOperationsAreLoggedExceptThoseLongByNature) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  struct Case {
    uint8_t op;
    int64_t millis;
    bool logged;
  } cases[] = {{24, 600, true}, {10, 10'000, false}, {57, 700, true}, {25, 499, false}, {4, 900, false},
               {45, 500, true}};
  for (const auto& c : cases) {
    handler_->set_duration(c.op, c.millis * 1'000'000);
    ASSERT_TRUE(testing::daemon_request(path, c.op).ok());
    EXPECT_EQ(log_.count("pelkos-daemon: op " + std::to_string(c.op) + " took " + std::to_string(c.millis) +
                         " ms at unix ms 1234"),
              c.logged ? 1u : 0u)
        << "op " << int(c.op) << "\n" << log_.text();
  }
}

TEST_F(ListenerTest, ProgressFramesComeBeforeTheReply) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  auto reply = testing::daemon_request(path, StubOp::kCommitWithProgress);
  ASSERT_TRUE(reply.ok()) << reply.error();
  ASSERT_EQ(reply->progress.size(), 2u);
  EXPECT_EQ(reply->progress[0].body, (wire::Bytes{0, 0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(reply->progress[1].body, (wire::Bytes{0, 0, 0, 0, 0, 0, 0, 2, 2}));
  EXPECT_EQ(reply->reply.kind, wire::kSuccess);
  EXPECT_EQ(reply->text(), "done");
}

// A client that keeps its connection meets the next request as on a fresh one: the 5 s write
// limit a commit's progress frames set ends with the commit's reply. The connection is served from
// one end of a socket pair; the test reads the limit through a duplicate of that end, which it
// alone owns and closes, so it never touches a descriptor the serving thread closes.
TEST_F(ListenerTest, TheWriteLimitOfProgressFramesEndsWithTheirRequest) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const int client = pair[0];
  const int probe = ::dup(pair[1]);
  ASSERT_GE(probe, 0);
  auto share = std::make_shared<SocketShare>();
  share->setup = setup();
  share->threads = std::make_unique<platform::WaitingThreads>(4);
  std::thread serving([server = pair[1], share] { run_connection(server, share); });

  auto write_limit = [probe] {
    timeval limit{};
    socklen_t size = sizeof limit;
    EXPECT_EQ(::getsockopt(probe, SOL_SOCKET, SO_SNDTIMEO, &limit, &size), 0);
    return limit.tv_sec * 1'000'000 + limit.tv_usec;
  };
  auto echo = [client] {
    if (!wire::write_frame(client, StubOp::kEcho, wire::Bytes{'s'}).ok()) return false;
    auto reply = wire::read_frame(client);
    return reply.ok() && reply->kind == wire::kSuccess;
  };
  ASSERT_TRUE(echo());
  EXPECT_EQ(write_limit(), 0) << "no limit before any progress frame";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("commit " + std::to_string(round + 1));
    ASSERT_TRUE(wire::write_frame(client, StubOp::kCommitWithProgress, wire::Bytes{}).ok());
    for (int frame = 0; frame < 3; ++frame) {
      auto got = wire::read_frame(client);
      ASSERT_TRUE(got.ok()) << got.error().text;
      EXPECT_EQ(got->kind, frame < 2 ? wire::kProgress : wire::kSuccess);
    }
    // The echo is read only once the serving thread is done with the commit's reply.
    ASSERT_TRUE(echo());
    EXPECT_EQ(write_limit(), 0);
  }
  ::close(client);
  serving.join();
  ::close(probe);
}

TEST_F(ListenerTest, TheHandlesAConnectionReportedAreEndedWithIt) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  auto fd = connect_unix(path);
  ASSERT_TRUE(fd.ok());
  // A reporter sends a session's reports again and again on its one connection: each session is
  // ended once.
  for (const wire::Bytes& body : {wire::Bytes{0, 0, 0, 0, 0, 0, 0, 7, 1}, wire::Bytes{0, 0, 0, 0, 0, 9},
                                  wire::Bytes{0, 0, 0, 0, 0, 0, 0, 9}, wire::Bytes{0, 0, 0, 0, 0, 0, 0, 7, 2},
                                  wire::Bytes{0, 0, 0, 0, 0, 0, 0, 9}}) {
    ASSERT_TRUE(wire::write_frame(*fd, StubOp::kOpenReport, body).ok());
    ASSERT_TRUE(wire::read_frame(*fd).ok());
  }
  ::close(*fd);
  ASSERT_TRUE(testing::eventually([&] { return handler_->ended().size() == 1; }));
  EXPECT_EQ(handler_->ended()[0], (std::vector<uint64_t>{7, 9}));
}

TEST_F(ListenerTest, AHeaderOverTheCapEndsTheConnectionWithoutAReply) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  auto fd = connect_unix(path);
  ASSERT_TRUE(fd.ok());
  wire::Bytes head{StubOp::kEcho};
  wire::put_u32(head, wire::kFrameCap + 1);
  ASSERT_EQ(::write(*fd, head.data(), head.size()), 5);
  auto reply = wire::read_frame(*fd);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, wire::WireError::UnexpectedEnd);
  ::close(*fd);
  ASSERT_TRUE(testing::eventually([&] { return log_.count("connection ended: frame too large") == 1; }));
}

// Unsigned, the daemon serves its own process but refuses what is reserved to the application,
// and says once that it serves an unverified process.
TEST_F(ListenerTest, AnUnsignedDaemonRefusesReservedOperationsAndNotesUnverifiedPeersOnce) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  struct Case {
    uint8_t op;
    std::string text;
  } cases[] = {
      {47, "only the PELK Drive app may seal a drive key or add a drive; this process is not it"},
      {48, "only the PELK Drive app may seal a drive key or add a drive; this process is not it"},
      {52, "only the PELK Drive app may check a disk for a drive's offline files; this process is not it"},
      {53, "only the PELK Drive app may move a drive's offline files; this process is not it"},
      {54, "only the PELK Drive app may let go of a drive's storage disk; this process is not it"},
      {55, "only the PELK Drive app may answer for a drive's storage disk; this process is not it"},
      {56, "only the PELK Drive app may set a drive's cache limit; this process is not it"},
      {61, "only the PELK Drive app may open a drive with a recovery key; this process is not it"},
  };
  for (const auto& c : cases) {
    auto reply = testing::daemon_request(path, c.op);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->reply.kind, 0xFF);
    EXPECT_EQ(reply->text(), c.text);
    EXPECT_EQ(log_.count("pelkos-daemon: refused op " + std::to_string(c.op) + " from pid " +
                         std::to_string(::getpid()) + ": " + c.text),
              1u)
        << log_.text();
  }
  ASSERT_TRUE(testing::eventually([&] { return handler_->ended().size() == 8 && log_.count("UNVERIFIED") >= 1; }));
  EXPECT_EQ(log_.count("pelkos-daemon: serving pid " + std::to_string(::getpid()) + " UNVERIFIED: does not satisfy: "),
            1u)
      << log_.text();
  // Later connections of the same process take the kept verdict and give no line.
  EXPECT_EQ(log_.count("UNVERIFIED"), 1u) << log_.text();
}

// Stalled peers beyond the cap are closed at accept, with one line until a connection is served
// again; a connection that ends makes room for the next.
TEST_F(ListenerTest, ConnectionsBeyondTheCapAreClosedAtAcceptWithOneLineAnEpisode) {
  const std::string path = dir_.join("pelkos.sock");
  ListenerSetup capped = setup();
  capped.connection_cap = 2;
  auto listener = bind(path, std::move(capped));
  ASSERT_TRUE(listener);
  const std::string line = "pelkos-daemon: " + path +
                           " is serving 2 connections, its most at once; newer connections are closed at accept "
                           "until one of them ends";
  auto first = std::make_unique<Client>(path);
  ASSERT_TRUE(first->served());
  Client second(path);
  ASSERT_TRUE(second.served());
  for (int i = 0; i < 3; ++i) {
    Client over(path);
    EXPECT_FALSE(over.served());
  }
  EXPECT_EQ(log_.count(line), 1u) << log_.text();

  first.reset();
  std::unique_ptr<Client> next;
  ASSERT_TRUE(testing::eventually([&] {
    next = std::make_unique<Client>(path);
    return next->served();
  }));
  Client over(path);
  EXPECT_FALSE(over.served());
  EXPECT_EQ(log_.count(line), 2u) << log_.text();
  EXPECT_TRUE(second.served());
}

// A system out of threads closes the connection it cannot serve and says so once; the daemon goes
// on, and serves again once threads start.
TEST_F(ListenerTest, AConnectionWhoseThreadDoesNotStartIsClosedAndTheListenerGoesOn) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  const std::string line = "pelkos-daemon: " + path +
                           ": a connection was closed unserved because its thread did not start (could not start a "
                           "thread: refused by the test); so is every next one until a thread starts again";
  {
    testing::RefusedThreadStarts none;
    for (int i = 0; i < 3; ++i) {
      Client refused(path);
      EXPECT_FALSE(refused.served());
    }
    EXPECT_EQ(none.refused(), 3u);
  }
  EXPECT_EQ(log_.count(line), 1u) << log_.text();
  {
    // The connection's thread starts; the one that would only log its admission does not: the
    // check runs on the connection's own thread and the peer is served.
    testing::RefusedThreadStarts one(1);
    Client served(path);
    EXPECT_TRUE(served.served());
    EXPECT_EQ(one.refused(), 1u);
  }
  Client again(path);
  EXPECT_TRUE(again.served());
}

// A client that opens a connection per request is served by threads that wait between
// connections: fifty connections one after another start a few threads, not two each.
TEST_F(ListenerTest, ConnectionsOneAfterAnotherAreServedByThreadsThatWait) {
  const std::string path = dir_.join("pelkos.sock");
  auto listener = bind(path);
  ASSERT_TRUE(listener);
  testing::RefusedThreadStarts counted(1000);
  for (size_t i = 0; i < 50; ++i) {
    {
      Client one(path);
      ASSERT_TRUE(one.served());
    }
    ASSERT_TRUE(testing::eventually([&] { return handler_->ended().size() == i + 1; }));
  }
  EXPECT_EQ(counted.refused(), 0u);
  // Each connection's thread and the one beside it for the admission line; a thread that has just
  // ended its connection may not be waiting yet when the next arrives, so a few more may start.
  EXPECT_LE(counted.started(), 8u);
}

// A peer in another process: it sends an echo and says whether it was answered, then keeps its
// connection until told to go. The listener's process is the one kept out of descriptors; a peer
// of its own would share its descriptor table and race it for every one freed, so the peers run
// elsewhere, with the limit they inherit put back. It is forked, with its pipes, before the
// descriptors run out, and connects when asked.
class PeerElsewhere {
 public:
  PeerElsewhere(const std::string& path, rlim_t limit) {
    int said[2], go[2];
    if (::pipe(said) != 0 || ::pipe(go) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(said[0]);
      ::close(go[1]);
      rlimit room{limit, limit};
      (void)::setrlimit(RLIMIT_NOFILE, &room);
      char answer = 'n';
      if (::read(go[0], &answer, 1) != 1) ::_exit(1);  // connects only when asked
      answer = 'n';
      auto connected = connect_unix(path);
      if (connected.ok()) {
        timeval minute{60, 0};
        ::setsockopt(*connected, SOL_SOCKET, SO_RCVTIMEO, &minute, sizeof minute);
        if (wire::write_frame(*connected, StubOp::kEcho, wire::Bytes{'s'}).ok()) {
          auto reply = wire::read_frame(*connected);
          if (reply.ok() && reply->kind == wire::kSuccess) answer = 'y';
        }
      }
      if (::write(said[1], &answer, 1) != 1) ::_exit(1);
      char c;
      (void)::read(go[0], &c, 1);  // until the parent lets go
      ::_exit(0);
    }
    ::close(said[1]);
    ::close(go[0]);
    said_ = said[0];
    go_ = go[1];
  }
  ~PeerElsewhere() {
    if (go_ >= 0) ::close(go_);
    if (said_ >= 0) ::close(said_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  PeerElsewhere(const PeerElsewhere&) = delete;
  PeerElsewhere& operator=(const PeerElsewhere&) = delete;

  // Connects and says whether its echo was answered (false when the listener closed its
  // connection unserved).
  bool served() const {
    char answer = 'c';
    if (go_ < 0 || ::write(go_, &answer, 1) != 1) return false;
    return ::read(said_, &answer, 1) == 1 && answer == 'y';
  }

 private:
  pid_t pid_ = -1;
  int said_ = -1;
  int go_ = -1;
};

// With no descriptor left, accepting neither spins nor leaves peers waiting: the spare accepts the
// newest connection and closes it, accepting pauses 100 ms, one line says so, and peers are served
// again once descriptors are free. The listener waits for connections holding no descriptor but
// the process's spare, so even the first peer after the descriptors ran out is closed.
TEST_F(ListenerTest, OutOfDescriptorsTheNewestConnectionIsClosedAndAcceptingPauses) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' runtime needs descriptors of its own (the check of an object's type probes
  // memory through a pipe) and reports false faults in a process that has none left.
  GTEST_SKIP() << "a process out of descriptors misleads the sanitizers' runtime";
#endif
  const std::string path = dir_.join("pelkos.sock");
  std::mutex lock;
  std::vector<int64_t> pauses;
  ListenerSetup paused = setup();
  paused.pause = [&](int64_t nanos) {
    std::lock_guard hold(lock);
    pauses.push_back(nanos);
  };
  auto listener = bind(path, std::move(paused));
  ASSERT_TRUE(listener);
  rlimit limits{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
  const std::string line = "pelkos-daemon: " + path +
                           ": no descriptor is left for a new connection (Too many open files); the newest is closed "
                           "at once and accepting pauses 100 ms at a time until connections end and free some";
  auto paused_times = [&] {
    std::lock_guard hold(lock);
    return pauses.size();
  };
  // Let go of newest first, however the test ends: each peer holds the parent's ends of the pipes
  // of those forked before it, so an older one would wait for them.
  struct NewestFirst : std::vector<std::unique_ptr<PeerElsewhere>> {
    ~NewestFirst() {
      while (!empty()) pop_back();
    }
  } peers;
  for (int i = 0; i < 4; ++i) peers.push_back(std::make_unique<PeerElsewhere>(path, limits.rlim_cur));
  bool served_while_short[4] = {true, true, true, true};
  bool said = false;
  bool paused_each_time = false;
  {
    DescriptorsUsedUp used_up;
    // Each peer connects only now, one after another.
    for (int i = 0; i < 4; ++i) served_while_short[i] = peers[static_cast<size_t>(i)]->served();
    said = testing::eventually([&] { return log_.count(line) == 1; });
    paused_each_time = testing::eventually([&] { return paused_times() >= 4; });
  }
  for (bool served : served_while_short) EXPECT_FALSE(served);
  EXPECT_TRUE(said) << log_.text();
  EXPECT_TRUE(paused_each_time);
  EXPECT_EQ(log_.count(line), 1u) << log_.text();
  {
    std::lock_guard hold(lock);
    for (int64_t nanos : pauses) EXPECT_EQ(nanos, 100'000'000);
  }
  // Descriptors are free again: the next peers are served.
  while (!peers.empty()) peers.pop_back();
  { EXPECT_TRUE(PeerElsewhere(path, limits.rlim_cur).served()); }
  {
    Client later(path);
    EXPECT_TRUE(later.served());
  }
  // The two served connections are over before the fixture's handler goes: their threads are
  // detached and would use it after.
  EXPECT_TRUE(testing::eventually([&] { return handler_->ended().size() == 2; }));
}

// The process's two sockets share its one spare descriptor: while descriptors are short, peers on
// either socket are closed unserved, and both serve again once descriptors are free.
TEST_F(ListenerTest, OutOfDescriptorsPeersOnEitherSocketAreClosedThroughTheProcesssOneSpare) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a process out of descriptors misleads the sanitizers' runtime";
#endif
  const std::string paths[2] = {dir_.join("fleet.sock"), dir_.join("drive.sock")};
  std::unique_ptr<Listener> listeners[2];
  for (int i = 0; i < 2; ++i) {
    ListenerSetup s = setup();
    s.pause = [](int64_t) {};
    listeners[i] = bind(paths[i], std::move(s));
    ASSERT_TRUE(listeners[i]);
  }
  rlimit limits{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
  struct NewestFirst : std::vector<std::unique_ptr<PeerElsewhere>> {
    ~NewestFirst() {
      while (!empty()) pop_back();
    }
  } peers;
  // Three per socket, all of them coming while descriptors are short.
  for (int i = 0; i < 6; ++i) peers.push_back(std::make_unique<PeerElsewhere>(paths[i % 2], limits.rlim_cur));
  bool served[6] = {};
  {
    DescriptorsUsedUp used_up;
    for (int i = 0; i < 6; ++i) served[i] = peers[static_cast<size_t>(i)]->served();
  }
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(served[i]) << "peer " << i << " on " << paths[i % 2];
  for (const std::string& path : paths) {
    EXPECT_EQ(log_.count("pelkos-daemon: " + path + ": no descriptor is left for a new connection"), 1u) << log_.text();
  }
  while (!peers.empty()) peers.pop_back();
  for (const std::string& path : paths) {
    Client later(path);
    EXPECT_TRUE(later.served()) << path;
  }
  EXPECT_TRUE(testing::eventually([&] { return handler_->ended().size() == 2; }));
}

}  // namespace
}  // namespace pelk::listener
