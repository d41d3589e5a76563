// The exchange: one request on a connection of its own (a fresh one, or for a request that only
// reads, one an earlier reading exchange left at a frame's end), under a deadline that progress
// frames move.
//
// The exchange and its timer are one coroutine. Each time it would wait it waits for the socket or
// for the timer, whichever comes first, and then always tries the socket again before it looks at
// the deadline: a reply that is there when the timer rings is taken, never timed out. The timer
// wakes at least once a second, so a deadline moved by progress takes effect within a second.
//
// A connect that finds no daemon (its socket refuses, or is not there) is tried again each
// kRestartLook for the link's restart wait, so a request that comes while the daemon restarts
// waits for it. Once anything was sent the request is never sent again, except a read on a kept
// connection that the daemon had closed before it answered.
//
// The request leaves in one gather write; replies are read in large reads: a short frame through
// a staging buffer that takes what follows it too, the rest of a long one straight into its body.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include <asio/experimental/as_tuple.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "daemon/service/serve/wire/frame.h"
#include "platform/gather.h"
#include "platform/log.h"
#include "platform/unicode.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/link/refusal.h"
#include "smb/adapter/link/switches.h"
#include "smb/server/runtime/first_of.h"

namespace pelk::smb::adapter {
namespace {

using Socket = asio::local::stream_protocol::socket;

// The longest reply body the link reads; a longer one is refused before a body byte is read.
constexpr uint32_t kReplyCap = 0x4000000;
constexpr size_t kReasonBytes = 512;
constexpr int64_t kTick = 1'000'000'000;
// Reads of less than this go through a staging buffer of this size.
constexpr size_t kStaging = 64 * 1024;

bool accepted(uint8_t op) {
  static constexpr uint8_t kOps[] = {2, 3, 4, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 30, 32, 37, 38, 40, 44};
  return std::find(std::begin(kOps), std::end(kOps), op) != std::end(kOps);
}

SmbError timed_out() { return SmbError::io(SmbError::IoKind::TimedOut, "daemon timed out"); }

SmbError system_error(std::string_view what, int code) { return SmbError::io(IoError::from_errno(what, code)); }

double millis(int64_t nanos) { return static_cast<double>(nanos) / 1e6; }

uint64_t be64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// The reason of a refusal: its first 512 bytes, ill-formed UTF-8 replaced.
std::string reason_of(const Bytes& body) {
  return platform::lossy_utf8(
      std::string_view(reinterpret_cast<const char*>(body.data()), std::min(body.size(), kReasonBytes)));
}

class Exchange {
 public:
  Exchange(Daemon& daemon, uint8_t op, std::chrono::nanoseconds limit, std::atomic<bool>& reached,
           std::shared_ptr<ProgressRecord> progress)
      : daemon_(daemon),
        clock_(daemon.clock()),
        op_(op),
        limit_(limit.count()),
        reached_(reached),
        progress_(std::move(progress)),
        start_(clock_.now()),
        deadline_(limit.count()) {}

  asio::awaitable<SmbResult<Bytes>> run(Bytes body) {
    auto result = co_await exchange(body);
    // A kept connection the daemon closed while it waited answers nothing: the request is asked
    // again on a fresh one (it only reads, so asking twice is harmless).
    if (!result && stale_) {
      socket_.reset();
      staged_from_ = staged_to_ = 0;
      stale_ = kept_ = answered_ = whole_ = false;
      retried_ = true;
      result = co_await exchange(body);
    }
    if (whole_ && socket_ && Daemon::reuses_connections(op_)) {
      asio::error_code ignored;
      const int fd = socket_->release(ignored);
      if (fd >= 0) daemon_.keep_connection(fd);
    }
    const int64_t total = since_start();
    if (timing_on()) {
      const int64_t reply = std::max<int64_t>(0, total - (connect_ + send_));
      log_line(fmt::format("pelkos-smb: daemon op {} connect {:.1f} send {:.1f} reply {:.1f} total {:.1f}", op_,
                           millis(connect_), millis(send_), millis(reply), millis(total)));
    }
    if (!result && !reported_) co_return Err(local_failure(op_, "transport", result.error()));
    co_return result;
  }

 private:
  int64_t since_start() const { return clock_.now() - start_; }

  asio::awaitable<SmbResult<Bytes>> exchange(const Bytes& body) {
    if (auto c = co_await connect(); !c) co_return std::move(c).failure();
    connect_ = since_start();
    reached_.store(true);

    // The request leaves whole, its header and body in one gather write where the socket takes it.
    std::array<uint8_t, 5> head{op_};
    const auto length = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) head[1 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    if (auto w = co_await send_all(head, body); !w) co_return std::move(w).failure();
    send_ = since_start() - connect_;

    for (;;) {
      std::array<uint8_t, 5> reply_head{};
      if (auto r = co_await read_exact(reply_head); !r) co_return std::move(r).failure();
      answered_ = true;
      const uint8_t status = reply_head[0];
      uint32_t len = 0;
      for (int i = 1; i < 5; ++i) len = (len << 8) | reply_head[i];
      if (len > kReplyCap) co_return Err(invalid_reply());
      Bytes reply(len);
      if (auto r = co_await read_exact(reply); !r) co_return std::move(r).failure();

      if (status == wire::kProgress) {
        progress(reply);
        continue;
      }
      // The connection stands at a frame's end: a reading exchange may leave it for the next.
      whole_ = staged_from_ == staged_to_;
      if (status == wire::kSuccess) co_return reply;

      reported_ = true;
      const std::string reason = reason_of(reply);
      log_line(fmt::format("pelkos-smb: daemon refused op {}: {}", op_, reason));
      Refusal refusal = map_refusal(op_, status, reason);
      if (refusal.not_done) reached_.store(false);
      co_return Err(std::move(refusal.error));
    }
  }

  // A progress frame: a u64 count and a phase byte; a shorter body counts as 0 bytes in phase 0.
  void progress(const Bytes& body) {
    const int64_t at = since_start();
    const uint64_t count = body.size() >= 8 ? be64(body.data()) : 0;
    const uint8_t phase = body.size() >= 9 ? body[8] : 0;
    if (seen_ && phase == phase_ && count <= count_) return;
    const bool phase_changed = seen_ && phase != phase_;
    seen_ = true;
    phase_ = phase;
    count_ = count;
    if (phase == 0 && progress_) progress_->raise(count);
    if (phase_changed && progress_ && daemon_.board()) daemon_.board()->write_out();
    // Waiting for its turn to install may take as long as the caller allows; anything else must
    // show progress again within the default limit.
    deadline_ = at + (phase == 1 ? limit_ : daemon_.default_limit().count());
  }

  // False once the deadline has passed; otherwise waits for the socket to be ready for `what` or
  // for the timer (at the deadline, or a second from now), and answers true so the caller tries
  // the socket again.
  asio::awaitable<bool> wait(asio::socket_base::wait_type what) {
    const int64_t now = clock_.now();
    const int64_t due = start_ + deadline_;
    if (now >= due) co_return false;
    const int64_t ring = std::min(due, now + kTick);
    // Raced on a strand of its own: callers await the link from any executor, a multi-threaded
    // one too, where the socket and the timer could otherwise end on two threads at once.
    co_await first_of(socket_->async_wait(what, asio::experimental::as_tuple(asio::use_awaitable)),
                      wait_until(clock_, ring));
    co_return true;
  }

  // Waits for the timer alone (a connect that the listener's full backlog turned away).
  asio::awaitable<bool> tick() {
    const int64_t now = clock_.now();
    const int64_t due = start_ + deadline_;
    if (now >= due) co_return false;
    co_await wait_until(clock_, std::min(due, now + kTick));
    co_return true;
  }

  // A connection kept by the link that is still open and has nothing unread; -1 when none is.
  int kept_and_open() {
    if (!Daemon::reuses_connections(op_) || retried_) return -1;
    for (int fd = daemon_.kept_connection(); fd >= 0; fd = daemon_.kept_connection()) {
      pollfd probe{fd, POLLIN | POLLRDHUP, 0};
      if (::poll(&probe, 1, 0) == 0) return fd;
      ::close(fd);  // closed by the daemon, or holding bytes no request asked for
    }
    return -1;
  }

  asio::awaitable<SmbResult<void>> connect() {
    if (const int kept = kept_and_open(); kept >= 0) {
      socket_.emplace(co_await asio::this_coro::executor, asio::local::stream_protocol(), kept);
      kept_ = true;
      co_return SmbResult<void>{};
    }
    const std::string& path = daemon_.socket_path();
    const std::string what = "connect " + path;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) co_return Err(system_error(what, ENAMETOOLONG));
    std::memcpy(addr.sun_path, path.data(), path.size());
    for (;;) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) co_return Err(system_error("socket", errno));
      socket_.emplace(co_await asio::this_coro::executor, asio::local::stream_protocol(), fd);
      for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) co_return SmbResult<void>{};
        const int e = errno;
        if (e == EINTR) continue;
        if (e == EAGAIN) {
          if (!co_await tick()) co_return Err(timed_out());
          continue;
        }
        // A daemon between a kill and its restart: the socket it left refuses, or it is gone while
        // the new one binds. The connect is tried again on a fresh socket until the restart wait ends.
        if ((e == ECONNREFUSED || e == ENOENT) && co_await wait_for_restart()) break;
        co_return Err(system_error(what, e));
      }
    }
  }

  // False once the restart wait (or the request's own deadline) has passed; otherwise waits until
  // the connect is due again and answers true.
  asio::awaitable<bool> wait_for_restart() {
    const int64_t now = clock_.now();
    const int64_t due = start_ + std::min<int64_t>(deadline_, daemon_.restart_wait().count());
    if (now >= due) co_return false;
    co_await wait_until(clock_, std::min(due, now + Daemon::kRestartLook.count()));
    co_return true;
  }

  asio::awaitable<SmbResult<void>> send_all(std::span<const uint8_t> head, std::span<const uint8_t> body) {
    iovec pieces[2] = {{const_cast<uint8_t*>(head.data()), head.size()},
                       {const_cast<uint8_t*>(body.data()), body.size()}};
    iovec* next = pieces;
    size_t left = body.empty() ? 1 : 2;
    while (left > 0) {
      msghdr message{};
      message.msg_iov = next;
      message.msg_iovlen = left;
      const ssize_t n = ::sendmsg(socket_->native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        platform::skip_written(next, left, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) co_return Err(SmbError::io(SmbError::IoKind::WriteZero, "failed to write whole buffer"));
      const int e = errno;
      if (e == EINTR) continue;
      if (e != EAGAIN && e != EWOULDBLOCK) {
        stale_ = kept_ && !answered_ && (e == EPIPE || e == ECONNRESET);
        co_return Err(system_error("send to " + daemon_.socket_path(), e));
      }
      if (!co_await wait(asio::socket_base::wait_write)) co_return Err(timed_out());
    }
    co_return SmbResult<void>{};
  }

  // Fills `into` from what an earlier read brought beyond its frame, then from the socket: what
  // is still wanted beyond kStaging is read straight into place, as much as the socket has at each
  // read; less than that is read into the staging buffer with room for what follows, so a header
  // and a short reply, or progress frames and the reply after them, take one read.
  asio::awaitable<SmbResult<void>> read_exact(std::span<uint8_t> into) {
    size_t done = take_staged(into);
    while (done < into.size()) {
      const size_t want = into.size() - done;
      const bool direct = want >= kStaging;
      if (!direct && !staging_) staging_ = std::make_unique<uint8_t[]>(kStaging);
      const ssize_t n = ::recv(socket_->native_handle(), direct ? into.data() + done : staging_.get(),
                               direct ? want : kStaging, MSG_DONTWAIT);
      if (n > 0) {
        if (direct) {
          done += static_cast<size_t>(n);
        } else {
          staged_from_ = 0;
          staged_to_ = static_cast<size_t>(n);
          done += take_staged(into.subspan(done));
        }
        continue;
      }
      const bool nothing_yet = kept_ && !answered_ && done == 0;
      if (n == 0) {
        stale_ = nothing_yet;
        co_return Err(short_read());
      }
      const int e = errno;
      if (e == EINTR) continue;
      if (e != EAGAIN && e != EWOULDBLOCK) {
        stale_ = nothing_yet && e == ECONNRESET;
        co_return Err(system_error("read from " + daemon_.socket_path(), e));
      }
      if (!co_await wait(asio::socket_base::wait_read)) co_return Err(timed_out());
    }
    co_return SmbResult<void>{};
  }

  // Moves what the staging buffer holds, as much as `into` takes; answers how much.
  size_t take_staged(std::span<uint8_t> into) {
    const size_t n = std::min(into.size(), staged_to_ - staged_from_);
    if (n > 0) std::memcpy(into.data(), staging_.get() + staged_from_, n);
    staged_from_ += n;
    return n;
  }

  Daemon& daemon_;
  TimerClock& clock_;
  const uint8_t op_;
  const int64_t limit_;
  std::atomic<bool>& reached_;
  const std::shared_ptr<ProgressRecord> progress_;
  const int64_t start_;
  // Nanoseconds after the start. The timer and the exchange are one coroutine, so a plain value
  // serves where two tasks would need an atomic.
  int64_t deadline_;
  int64_t connect_ = 0;
  int64_t send_ = 0;
  bool reported_ = false;  // a refusal was logged as such: no FAILED line
  bool kept_ = false;      // the connection was kept by the link from an earlier exchange
  bool retried_ = false;   // a kept connection failed; this exchange connects afresh
  bool stale_ = false;     // the kept connection ended before any answer: ask again afresh
  bool answered_ = false;  // a reply header arrived
  bool whole_ = false;     // the last frame was read to its end and nothing beyond it
  bool seen_ = false;      // the last progress frame that counted
  uint8_t phase_ = 0;
  uint64_t count_ = 0;
  std::optional<Socket> socket_;
  // Bytes read past the frame being read, [staged_from_, staged_to_) of the buffer.
  std::unique_ptr<uint8_t[]> staging_;
  size_t staged_from_ = 0;
  size_t staged_to_ = 0;
};

}  // namespace

asio::awaitable<SmbResult<Bytes>> Daemon::call(uint8_t op, Bytes body) {
  std::atomic<bool> reached{false};
  co_return co_await call_reporting(op, std::move(body), default_limit_, reached, nullptr);
}

asio::awaitable<SmbResult<Bytes>> Daemon::call_tracked(uint8_t op, Bytes body, std::chrono::nanoseconds limit,
                                                       std::atomic<bool>& reached) {
  co_return co_await call_reporting(op, std::move(body), limit, reached, nullptr);
}

asio::awaitable<SmbResult<Bytes>> Daemon::call_reporting(uint8_t op, Bytes body, std::chrono::nanoseconds limit,
                                                         std::atomic<bool>& reached,
                                                         std::shared_ptr<ProgressRecord> progress) {
  if (!accepted(op)) co_return Err(SmbError(SmbError::AccessDenied));
  Exchange exchange(*this, op, limit, reached, std::move(progress));
  co_return co_await exchange.run(std::move(body));
}

}  // namespace pelk::smb::adapter
