// The report task of Opens: its own connection to the drive socket, a full report after every
// connect, then the changes as they come.
#include <sys/un.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <asio/experimental/as_tuple.hpp>
#include <asio/buffer.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/read.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "platform/log.h"
#include "platform/unicode.h"
#include "smb/adapter/opens/opens.h"
#include "smb/server/runtime/first_of.h"

namespace pelk::smb::adapter {
namespace {

using Socket = asio::local::stream_protocol::socket;
using std::chrono::nanoseconds;

constexpr nanoseconds kRetryConnect = std::chrono::seconds(10);
constexpr nanoseconds kAfterTransportFailure = std::chrono::seconds(1);
constexpr nanoseconds kAfterRefusal = std::chrono::seconds(60);
constexpr nanoseconds kExchangeLimit = std::chrono::seconds(30);
constexpr nanoseconds kBusyCheck = std::chrono::milliseconds(10);
constexpr nanoseconds kHeartbeat = std::chrono::seconds(10);
// Of a reply's body only this much is kept; the rest is read and dropped so the next reply lines up.
constexpr uint32_t kKeptReplyBytes = 4096;

constexpr auto kNoThrow = asio::experimental::as_tuple(asio::use_awaitable);

struct Reply {
  uint8_t status = 0;
  std::string body;
};

// An exchange that failed on the way: the connection is of no more use.
struct TransportFailure {
  std::string text;
};

asio::awaitable<std::optional<TransportFailure>> connect(Socket& socket, const std::string& path) {
  if (path.size() >= sizeof(sockaddr_un::sun_path)) co_return TransportFailure{path + " is too long for a socket address"};
  auto [ec] = co_await socket.async_connect(asio::local::stream_protocol::endpoint(path), kNoThrow);
  if (ec) co_return TransportFailure{ec.message()};
  co_return std::nullopt;
}

// One report written and its reply read: the frame (operation, u32 length, body), then the reply's
// 5-byte header and at most the first 4,096 bytes of its body.
asio::awaitable<std::variant<Reply, TransportFailure>> send_report(Socket& socket, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> frame;
  frame.reserve(5 + body.size());
  const uint32_t length = static_cast<uint32_t>(body.size());
  frame.push_back(kOpReport);
  for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<uint8_t>(length >> shift));
  frame.insert(frame.end(), body.begin(), body.end());
  if (auto [ec, n] = co_await asio::async_write(socket, asio::buffer(frame), kNoThrow); ec) {
    co_return TransportFailure{ec.message()};
  }
  std::array<uint8_t, 5> header{};
  if (auto [ec, n] = co_await asio::async_read(socket, asio::buffer(header), kNoThrow); ec) {
    co_return TransportFailure{ec.message()};
  }
  uint32_t left = (uint32_t{header[1]} << 24) | (uint32_t{header[2]} << 16) | (uint32_t{header[3]} << 8) | header[4];
  Reply reply{header[0], std::string(std::min(left, kKeptReplyBytes), '\0')};
  if (auto [ec, n] = co_await asio::async_read(socket, asio::buffer(reply.body), kNoThrow); ec) {
    co_return TransportFailure{ec.message()};
  }
  left -= static_cast<uint32_t>(reply.body.size());
  std::array<char, kKeptReplyBytes> dropped;
  while (left > 0) {
    const size_t piece = std::min<uint32_t>(left, kKeptReplyBytes);
    if (auto [ec, n] = co_await asio::async_read(socket, asio::buffer(dropped.data(), piece), kNoThrow); ec) {
      co_return TransportFailure{ec.message()};
    }
    left -= static_cast<uint32_t>(piece);
  }
  co_return reply;
}

// `work` raced against the exchange limit on `clock`: a limit reached is "daemon timed out". The
// reporter runs on the multi-threaded runtime, so the race runs on a strand of its own.
template <class T>
asio::awaitable<std::variant<T, TransportFailure>> within_limit(TimerClock& clock, asio::awaitable<T> work) {
  auto raced = co_await first_of(std::move(work), wait_until(clock, clock.now() + kExchangeLimit.count()));
  if (raced.index() == 1) co_return TransportFailure{"daemon timed out"};
  co_return std::get<0>(std::move(raced));
}

}  // namespace

asio::awaitable<Opens::Woken> Opens::wait(int64_t until, bool signals) {
  // One wait on one permit: the alarm notifies the same permit as signal() and stop(), and the
  // flags say which of them it was, so no wake is lost to a race between two waits.
  auto executor = co_await asio::this_coro::executor;
  auto rang = std::make_shared<std::atomic<bool>>(false);
  auto alarm = clocks_.clock->alarm(executor, until, [self = weak_from_this(), rang] {
    rang->store(true, std::memory_order_release);
    if (auto opens = self.lock()) opens->wake_.notify();
  });
  for (;;) {
    if (stopping_.load(std::memory_order_acquire)) co_return Woken::Stopped;
    if (signals && signalled_.exchange(false, std::memory_order_acq_rel)) co_return Woken::Signal;
    if (rang->load(std::memory_order_acquire)) co_return Woken::Slept;
    // Woken by nothing of this wait's: a permit an earlier alarm left, or a signal kept for later.
    co_await wake_.wait();
  }
}

asio::awaitable<void> Opens::report() {
  auto self = shared_from_this();
  auto executor = co_await asio::this_coro::executor;
  TimerClock& clock = *clocks_.clock;
  auto sleep = [&](nanoseconds d) { return wait(clock.now() + d.count(), false); };
  bool refused = false;
  for (;;) {
    Socket socket(executor);
    auto connected = co_await within_limit(clock, connect(socket, socket_path_));
    if (connected.index() == 1 || std::get<0>(connected)) {
      if (co_await sleep(kRetryConnect) == Woken::Stopped) co_return;
      continue;
    }
    bool full = true;
    for (;;) {
      auto answered = co_await within_limit(clock, send_report(socket, body(full)));
      if (answered.index() == 1 || std::holds_alternative<TransportFailure>(std::get<0>(answered))) {
        if (co_await sleep(kAfterTransportFailure) == Woken::Stopped) co_return;
        break;
      }
      const Reply& reply = std::get<Reply>(std::get<0>(answered));
      if (reply.status != kReportAccepted) {
        log_line("pelkos-smb: open-file report refused: " + platform::lossy_utf8(reply.body));
        if (!refused) {
          log_line(
              "pelkos-smb: the daemon refused an open-file report; files open on this mount will NOT show as in use "
              "until it accepts one");
          refused = true;
        }
        if (co_await sleep(kAfterRefusal) == Woken::Stopped) co_return;
        break;
      }
      if (refused) {
        log_line("pelkos-smb: the daemon accepts open-file reports again; in-use state is live");
        refused = false;
      }
      full = false;
      const int64_t accepted_at = clock.now();
      for (;;) {
        const nanoseconds nap = told_busy() ? kBusyCheck : kHeartbeat;
        const Woken woken = co_await wait(clock.now() + nap.count(), true);
        if (woken == Woken::Stopped) co_return;
        if (woken == Woken::Signal) break;
        if (idle_owed() || clock.now() - accepted_at >= kHeartbeat.count()) break;
      }
    }
  }
}

}  // namespace pelk::smb::adapter
