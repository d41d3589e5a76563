// The client against a scripted frame peer on a real unix socket: what a real daemon cannot be made
// to do (lying headers, every refusal status, silence, early close).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include <atomic>
#include <climits>
#include <string>

#include "app/spine/daemon/daemon_client.h"
#include "testing/frame_peer.h"
#include "testing/temp_dir.h"

namespace pelk::app {
namespace {

using pelk::testing::FramePeer;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;

// Counts the entries of /proc/self/fd whose names do not start with a dot. The descriptor opendir
// itself holds is listed too, so the figure serves for comparing two counts, not as a total.
size_t openDescriptors() {
  size_t n = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
  ::closedir(dir);
  return n;
}

class ClientAgainstPeer : public ::testing::Test {
 protected:
  // Scripted tests answer every request with the frames last given to answer().
  void scripted() {
    peer.answer_each([this](const PeerRequest&) {
      std::lock_guard lock(mu);
      return frames;
    });
  }
  void answer(std::vector<PeerFrame> given) {
    // The handler is installed on the first call only; later calls just swap the frames it
    // returns. A test that never calls answer() leaves the peer unscripted and can accept
    // connections by hand.
    if (!scripting) scripted();
    scripting = true;
    std::lock_guard lock(mu);
    frames = std::move(given);
  }
  // Members are built in the order they are declared: the peer takes a path inside dir, and the
  // client takes its path from the peer. Tests that move a lot of data make their own client with
  // a longer limit.
  pelk::testing::TempDir dir{"client"};
  FramePeer peer{dir.join("pelkos.sock")};
  DaemonClient client{peer.path(), 0.25};
  std::mutex mu;
  std::vector<PeerFrame> frames;
  bool scripting = false;
};

TEST_F(ClientAgainstPeer, EmptyPayloadIsFiveBytesAndEmptySuccessIsEmptyBody) {
  answer({PeerFrame{0x80, {}}});
  auto reply = client.request(DaemonOp::freeing);
  ASSERT_TRUE(reply.ok()) << reply.error().description();
  EXPECT_TRUE(reply->empty());
  ASSERT_TRUE(peer.await_answered(1));
  ASSERT_EQ(peer.requests().size(), 1u);
  EXPECT_EQ(peer.requests()[0].op, 58);
  EXPECT_TRUE(peer.requests()[0].body.empty());
  // The same empty success makes the capability test false.
  EXPECT_FALSE(client.supports(CAP_SEARCH));
}

TEST_F(ClientAgainstPeer, PayloadTravelsAfterItsOpcodeAndLength) {
  answer({PeerFrame{0x80, {1, 2, 3}}});
  const Bytes payload = wireString("abc");
  auto reply = client.request(DaemonOp::storeStatus, payload);
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, (Bytes{1, 2, 3}));
  ASSERT_TRUE(peer.await_answered(1));
  EXPECT_EQ(peer.requests()[0].op, 51);
  EXPECT_EQ(peer.requests()[0].body, (Bytes{0, 3, 'a', 'b', 'c'}));
}

TEST_F(ClientAgainstPeer, EachStatusGivesItsCaseWithTheRepairedText) {
  struct Case {
    uint8_t status;
    DaemonError::Kind kind;
    bool kept;
  };
  const Case cases[] = {
      {0xF9, DaemonError::replaced, false},    {0xFB, DaemonError::stale, true},
      {0xFC, DaemonError::stale, false},       {0xFD, DaemonError::notEmpty, false},
      {0xF7, DaemonError::daemonError, false}, {0xFA, DaemonError::daemonError, false},
      {0xFE, DaemonError::daemonError, false}, {0xFF, DaemonError::daemonError, false},
  };
  // "bad " then a lone continuation byte, a truncated 3-byte sequence before 'x', and a lead byte
  // that no valid sequence follows: each maximal ill-formed subpart is one U+FFFD.
  const Bytes body = {'b', 'a', 'd', ' ', 0x80, 0xE2, 0x82, 'x', 0xF0, 0x80};
  // Four replacements in all: 0x80 gives one, 0xE2 0x82 together give one, and 0xF0 0x80 give two,
  // because 0xF0 accepts only 0x90 to 0xBF as its next byte, so the 0x80 stands alone.
  const std::string repaired = "bad \xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD";
  for (const Case& c : cases) {
    answer({PeerFrame{c.status, body}});
    auto reply = client.request(DaemonOp::metadata, Bytes(8, 0));
    ASSERT_FALSE(reply.ok()) << int(c.status);
    // The defaulted equality compares every field, so this also checks that kept is set for 0xFB
    // alone and that length stays 0.
    EXPECT_EQ(reply.error(), (DaemonError{c.kind, repaired, c.kept})) << int(c.status) << " " << reply.error().description();
  }
}

TEST_F(ClientAgainstPeer, LengthCapIsCheckedBeforeAnyBodyByte) {
  // 0x10000001 announced with no body behind it: refused from the header alone.
  answer({PeerFrame{0x80, {}, 0x10000001u}});
  auto over = client.request(DaemonOp::drives);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), (DaemonError{DaemonError::replyTooLarge, {}, false, 0x10000001u}));
}

TEST_F(ClientAgainstPeer, ReplyOfExactlyTheCapIsReadWhole) {
  // The body is 256 MiB, so this client allows 30 seconds for each receive in place of the
  // fixture's 0.25.
  DaemonClient patient(peer.path(), 30);
  Bytes big(kReplyCap, 0);
  // Distinct first and last bytes show that both ends arrived in place. A size check alone would
  // prove little, since the client sizes its buffer before reading.
  big.front() = 0x11;
  big.back() = 0x22;
  answer({PeerFrame{0x80, std::move(big)}});
  auto reply = patient.request(DaemonOp::drives);
  ASSERT_TRUE(reply.ok()) << reply.error().description();
  ASSERT_EQ(reply->size(), kReplyCap);
  EXPECT_EQ(reply->front(), 0x11);
  EXPECT_EQ(reply->back(), 0x22);
}

TEST_F(ClientAgainstPeer, CutRepliesAreShortReads) {
  const std::vector<std::vector<PeerFrame>> scripts = {
      {},                                     // closes before any header byte
      {PeerFrame{0x80, {0, 0}, 10u}},         // announces 10, sends 2 and closes
  };
  for (const auto& script : scripts) {
    answer(script);
    auto reply = client.request(DaemonOp::drives);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().kind, DaemonError::shortRead);
  }
}

// A peer that answers with raw bytes, for a header cut inside its five bytes, which no frame
// writer can send.
class RawPeer {
 public:
  // Serves exactly one connection. The thread starts last, after bind and listen have succeeded,
  // so a client may connect as soon as the constructor returns.
  RawPeer(std::string path, Bytes answer) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0) std::abort();
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int conn = ::accept(fd_, nullptr, nullptr);
      uint8_t head[5];
      size_t got = 0;
      // The five header bytes are taken before the answer goes out and the connection closes.
      // Closing earlier could make the client's write fail, which would show as notConnected in
      // place of shortRead.
      while (got < 5) {
        const ssize_t r = ::recv(conn, head + got, 5 - got, 0);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      (void)!::send(conn, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(conn);
    });
  }
  ~RawPeer() {
    // The thread uses fd_, so it has to end before the descriptor closes. It waits in accept until
    // someone connects, so a test that creates a RawPeer must also make a request to it.
    thread_.join();
    ::close(fd_);
  }

 private:
  int fd_;
  std::thread thread_;
};

TEST(ClientAgainstRawPeer, HeaderCutShortIsShortRead) {
  pelk::testing::TempDir dir{"client"};
  const std::string path = dir.join("raw.sock");
  RawPeer raw(path, Bytes{0x80, 0, 0});
  DaemonClient client(path, 0.25);
  auto reply = client.request(DaemonOp::drives);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, DaemonError::shortRead);
}

TEST(ClientDescriptors, NoPathLeavesADescriptorOpen) {
  pelk::testing::TempDir dir{"client"};
  const size_t before = openDescriptors();
  {
    FramePeer peer(dir.join("pelkos.sock"));
    std::mutex mu;
    std::vector<PeerFrame> frames;
    peer.answer_each([&](const PeerRequest&) {
      std::lock_guard lock(mu);
      return frames;
    });
    DaemonClient client(peer.path(), 0.25);
    // One script for each way out of request() once the frame is written: success, a refusal
    // status, a length over the cap, a body cut short and no header at all. The absent socket and
    // the oversized payload below add a failed connect and a failed write.
    const std::vector<std::vector<PeerFrame>> scripts = {
        {PeerFrame{0x80, {1}}}, {PeerFrame{0xFF, {'n', 'o'}}}, {PeerFrame{0x80, {}, 0x10000001u}},
        {PeerFrame{0x80, {0}, 9u}}, {}};
    size_t answered = 0;
    for (const auto& script : scripts) {
      {
        std::lock_guard lock(mu);
        frames = script;
      }
      (void)client.request(DaemonOp::drives);
      ASSERT_TRUE(peer.await_answered(++answered));
    }
    (void)DaemonClient(dir.join("absent.sock"), 0.25).request(DaemonOp::drives);
    (void)client.request(DaemonOp::commit, Bytes(size_t{kReplyCap} + 1, 0));
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ClientAgainstPeer, SilentPeerEndsAtTheReceiveLimit) {
  // Declared outside the thread so the connection stays open after by_hand has read the request.
  // If it closed there, the client would see end of stream, which is shortRead as well, and the
  // receive limit would go untested.
  std::optional<FramePeer::Connection> held;
  std::thread by_hand([&] {
    held = peer.accept();
    if (held) held->read_request();
  });
  auto reply = client.request(DaemonOp::drives);
  by_hand.join();
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, DaemonError::shortRead);
}

TEST_F(ClientAgainstPeer, PeerThatClosesBeforeALargePayloadIsNotConnected) {
  std::thread by_hand([this] {
    auto conn = peer.accept();
    if (conn) conn->close();
  });
  // 64 MiB is far more than a socket buffer normally holds, so the write cannot finish before the
  // peer closes. A small payload could be buffered whole, and the failure would then surface as
  // shortRead.
  const Bytes payload(64 << 20, 'x');
  DaemonClient patient(peer.path(), 30);
  auto reply = patient.request(DaemonOp::commit, payload);
  by_hand.join();
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, DaemonError::notConnected);  // and no SIGPIPE ended the process
}

TEST_F(ClientAgainstPeer, PayloadOverTheCapIsNeverWritten) {
  answer({PeerFrame{0x80, {}}});
  const Bytes payload(size_t{kReplyCap} + 1, 0);
  auto reply = client.request(DaemonOp::commit, payload);
  ASSERT_FALSE(reply.ok());
  // The connect itself succeeds; the refusal comes from the frame writer, and request() reports
  // any failed write as notConnected.
  EXPECT_EQ(reply.error().kind, DaemonError::notConnected);
  EXPECT_TRUE(peer.requests().empty());
}

TEST_F(ClientAgainstPeer, CapabilityReplies) {
  // Read big-endian, this is 0x13FFFFFFFEF. Its last byte, 0xEF, has bit 0x40 set and bit 0x10
  // clear, which gives the true and false cases below.
  const Bytes word = {0, 0, 0x01, 0x3F, 0xFF, 0xFF, 0xFF, 0xEF};
  struct Case {
    PeerFrame frame;
    uint64_t mask;
    bool expected;
  };
  const Case cases[] = {
      {{0x80, word}, CAP_SEARCH, true},
      {{0x80, word}, CAP_READINESS | CAP_NAMES_TO_FIX, true},
      {{0x80, word}, 0x10, false},
      {{0x80, Bytes(word.begin(), word.begin() + 7)}, CAP_SEARCH, false},
      {{0x80, {}}, CAP_SEARCH, false},
      {{0xFF, word}, CAP_SEARCH, false},
  };
  for (const Case& c : cases) {
    answer({c.frame});
    EXPECT_EQ(client.supports(c.mask), c.expected) << std::hex << c.mask << " " << c.frame.body.size();
  }
}

TEST(ClientShared, ManyThreadsShareOneClient) {
  pelk::testing::TempDir dir{"client"};
  FramePeer peer(dir.join("pelkos.sock"));
  // Each reply echoes its request, so every thread can tell its own answer.
  peer.answer_each([](const PeerRequest& r) { return std::vector<PeerFrame>{{0x80, r.body}}; });
  const DaemonClient client(peer.path(), 30);
  constexpr int kThreads = 8, kEach = 25;
  // The threads only count correct replies; a failed or swapped one leaves the total below 8 * 25
  // = 200.
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const Bytes mine = wireString("thread " + std::to_string(t) + " request " + std::to_string(i));
        auto reply = client.request(DaemonOp::storeStatus, mine);
        if (reply.ok() && *reply == mine) ++right;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(right.load(), kThreads * kEach);
}

TEST(ClientWithoutPeer, MissingSocketIsNotConnected) {
  pelk::testing::TempDir dir{"client"};
  DaemonClient client(dir.join("nobody.sock"), 0.25);
  auto reply = client.request(DaemonOp::drives);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, DaemonError::notConnected);
  // A file name that could not fit even behind a folder handle.
  DaemonClient hopeless(dir.join(std::string(120, 'n')), 0.25);
  EXPECT_EQ(hopeless.request(DaemonOp::drives).error().kind, DaemonError::notConnected);
}

TEST(ClientLongPath, ConnectsThroughTheFolderAndLeavesTheWorkingDirectory) {
  pelk::testing::TempDir dir{"client"};
  FramePeer peer(dir.join("pelkos.sock"));
  peer.answer_each([](const PeerRequest&) { return std::vector<PeerFrame>{{0x80, {7}}}; });
  // The same socket under a 120-byte path: a hard link to it in a folder with a long name.
  const std::string tail = "/pelkos.sock";
  // The filler brings the whole path to 120 bytes. With a 20-byte temp path that is 20 + 1 + 87 +
  // 12 = 120. The temp path has to stay under 107 bytes, or no filler is left.
  const std::string folder = dir.path() + "/" + std::string(120 - dir.path().size() - 1 - tail.size(), 'd');
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + tail;
  ASSERT_EQ(path.size(), 120u);
  // The link gives the listening socket's inode a second name, so connecting through either name
  // reaches the same peer. Hard links cannot cross file systems, so the long folder sits in the
  // same temp directory.
  ASSERT_EQ(::link(peer.path().c_str(), path.c_str()), 0) << std::strerror(errno);
  char before[PATH_MAX];
  ASSERT_TRUE(::getcwd(before, sizeof before));
  DaemonClient client(path, 5);
  auto reply = client.request(DaemonOp::freeing);
  ASSERT_TRUE(reply.ok()) << reply.error().description();
  EXPECT_EQ(*reply, Bytes{7});
  char after[PATH_MAX];
  ASSERT_TRUE(::getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
}

}  // namespace
}  // namespace pelk::app
