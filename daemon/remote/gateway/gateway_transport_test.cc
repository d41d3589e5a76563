// The gateway client against a gateway that misbehaves at the socket: a loopback listener that
// answers GETs, and reads each POST in full and then either drops the connection unanswered or
// keeps it silent until told to answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "daemon/remote/gateway/gateway.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/loopback_listener.h"
#include "testing/still_clock.h"

namespace pelk::gateway {
namespace {

constexpr auto kBound = std::chrono::seconds(30);  // generous: each wait ends as soon as it holds

class RudeGateway {
 public:
  enum class OnPost { Drop, HoldSilent };

  explicit RudeGateway(OnPost on_post) : on_post_(on_post) {
    const testing::LoopbackListener l = testing::listen_on_loopback(16);
    EXPECT_GE(l.fd, 0) << "no loopback listener";
    listener_ = l.fd;
    port_ = l.port;
    EXPECT_EQ(::pipe(wake_), 0);
    thread_ = std::thread([this] { serve(); });
  }

  ~RudeGateway() {
    char b = 'x';
    (void)!::write(wake_[1], &b, 1);
    thread_.join();
    for (Conn& c : conns_) ::close(c.fd);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // "METHOD /path" of every complete request read, in arrival order.
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

  bool wait_for_requests(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kBound, [&] { return requests_.size() >= n; });
  }

  // Answers every POST held silent so far with 200 and "{}".
  void answer_held() {
    std::lock_guard<std::mutex> lock(mu_);
    release_ = true;
    char b = 'a';
    (void)!::write(wake_[1], &b, 1);
  }

 private:
  struct Conn {
    int fd;
    std::string in;
    bool held = false;
  };

  void serve() {
    for (;;) {
      std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const Conn& c : conns_) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) return;
      if (fds[0].revents & POLLIN) {
        char b = 0;
        if (::read(wake_[0], &b, 1) == 1 && b == 'x') return;
        answer_held_conns();
      }
      if (fds[1].revents & POLLIN) conns_.push_back({::accept(listener_, nullptr, nullptr), {}});
      std::vector<Conn> kept;
      for (size_t i = 0; i < conns_.size(); i++) {
        Conn& c = conns_[i];
        if (i + 2 < fds.size() && (fds[i + 2].revents & (POLLIN | POLLHUP)) && !read_from(c)) {
          ::close(c.fd);
          continue;
        }
        kept.push_back(std::move(c));
      }
      conns_ = std::move(kept);
    }
  }

  // False when the connection is to be closed.
  bool read_from(Conn& c) {
    char buf[4096];
    ssize_t n = ::read(c.fd, buf, sizeof buf);
    if (n <= 0) return false;
    c.in.append(buf, static_cast<size_t>(n));
    for (;;) {
      size_t end = c.in.find("\r\n\r\n");
      if (end == std::string::npos) return true;
      std::string head = c.in.substr(0, end);
      size_t length = 0;
      for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "}) {
        size_t at = head.find(name);
        if (at != std::string::npos) length = std::stoul(head.substr(at + std::strlen(name)));
      }
      if (c.in.size() < end + 4 + length) return true;
      c.in.erase(0, end + 4 + length);
      std::string line = head.substr(0, head.find(' ', head.find(' ') + 1));
      {
        std::lock_guard<std::mutex> lock(mu_);
        requests_.push_back(line);
      }
      cv_.notify_all();
      if (!line.starts_with("POST ")) {
        reply(c.fd);
        continue;
      }
      if (on_post_ == OnPost::Drop) return false;
      c.held = true;
      return true;
    }
  }

  void answer_held_conns() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!release_) return;
    }
    for (Conn& c : conns_) {
      if (c.held) reply(c.fd);
      c.held = false;
    }
  }

  static void reply(int fd) {
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n{}";
    // The client may have hung up already; that must not end the test process.
    (void)!::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  const OnPost on_post_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
  std::vector<Conn> conns_;  // the serving thread's own
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> requests_;  // guarded by mu_
  bool release_ = false;               // guarded by mu_
};

TEST(GatewayTransport, APostDroppedOnAReusedConnectionIsSentOnce) {
  RudeGateway server(RudeGateway::OnPost::Drop);
  auto gw = Gateway::create(server.base(), "t");
  ASSERT_TRUE(gw.ok());
  // The GET leaves its connection in the pool, where the POST would find it.
  auto heads = gw->get("/v1/drives/d/heads?limit=1");
  ASSERT_TRUE(heads.ok()) << heads.error().text();
  testing::StderrCapture capture;
  auto r = gw->post("/v1/drives/d/publications", std::string(R"({"op_id":"x"})"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, R2Error::Kind::Http);
  EXPECT_TRUE(r.error().text().starts_with("r2 http: the gateway did not answer POST /v1/drives/d/publications: "))
      << r.error().text();
  EXPECT_EQ(fault_of(r.error()), reach::Fault::Unreachable);
  // Any resend would have happened before post() returned.
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{"GET /v1/drives/d/heads?limit=1", "POST /v1/drives/d/publications"}));
  EXPECT_EQ(capture.count("trying again"), 0u);
  EXPECT_EQ(capture.count("giving up"), 0u);
}

using testing::eventually;

using testing::StillClock;

TEST(GatewayTransport, AGatewaySilentForTwentySecondsAfterAPostWithABodyEndsItOnce) {
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  struct Case {
    nanoseconds silent;
    bool answered;
  };
  const Case cases[] = {
      {seconds(20) - nanoseconds(1), true},
      {seconds(20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silent.count());
    RudeGateway server(RudeGateway::OnPost::HoldSilent);
    StillClock clock;
    auto gw = Gateway::create(server.base(), "t", clock.reader());
    ASSERT_TRUE(gw.ok());
    std::optional<Result<Reply, R2Error>> r;
    std::atomic<bool> returned{false};
    std::thread client([&] {
      r = gw->post("/v1/drives/d/publications", std::string(R"({"op_id":"x"})"));
      returned = true;
    });
    // Two further looks at the clock: the client has seen the request leave at the present instant.
    bool looked = server.wait_for_requests(1) && clock.seen(2);
    if (looked) {
      clock.now += c.silent.count();
      // Within the limit the client keeps looking and takes the late answer; past it, the client
      // must give up by itself, before any answer comes.
      looked = c.answered ? clock.seen(2) : eventually([&] { return returned.load(); });
    }
    server.answer_held();  // also frees the client when a wait above failed
    client.join();
    ASSERT_TRUE(looked);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(server.requests().size(), 1u);
    if (c.answered) {
      ASSERT_TRUE(r->ok()) << r->error().text();
      EXPECT_EQ((*r)->status, 200);
      continue;
    }
    ASSERT_FALSE(r->ok());
    EXPECT_EQ(r->error().kind, R2Error::Kind::Http);
    EXPECT_EQ(r->error().text(),
              "r2 http: the gateway did not answer POST /v1/drives/d/publications: the gateway sent nothing "
              "for 20 s while its answer was due");
  }
}

}  // namespace
}  // namespace pelk::gateway
