// Reachability probes: a signed one-byte read of the probe object, an unsigned HEAD of the root,
// and a prober timing plain TCP connects to the store's host.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daemon/remote/s3/r2.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::s3 {

namespace {

constexpr std::string_view kProbeObject = ".pelk-reach-probe";

IoResult<std::vector<SocketAddress>> lookup(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) return Err(IoError::other("resolve " + host + ": " + gai_strerror(rc)));
  std::vector<SocketAddress> out;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // The storage holds 128 bytes, so a longer address is left out rather than copied past its
    // end. The list can therefore come back empty without an error.
    if (a->ai_addrlen > sizeof(SocketAddress::storage)) continue;
    SocketAddress s;
    std::memcpy(s.storage, a->ai_addr, a->ai_addrlen);
    s.length = static_cast<uint32_t>(a->ai_addrlen);
    out.push_back(s);
  }
  ::freeaddrinfo(found);
  return out;
}

// Host and port of "host:port" or "[v6]:port"; an empty port when there is none.
void split_host(const std::string& text, std::string& host, std::string& port) {
  // "[::1]:9000" gives host "::1" and port "9000". Without a closing bracket, everything after the
  // opening one is the host.
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    host = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < text.size() && text[close + 1] == ':') port = text.substr(close + 2);
    return;
  }
  const size_t colon = text.rfind(':');
  // Only a lone colon separates a port. Text with several colons and no brackets is taken as a
  // bare IPv6 address, so "::1" stays whole instead of losing its last group to the port.
  if (colon != std::string::npos && text.find(':') == colon) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  } else {
    host = text;
  }
}

std::optional<std::string> local_ip_of(int fd) {
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) return std::nullopt;
  char buf[INET6_ADDRSTRLEN] = {};
  if (local.ss_family == AF_INET) {
    if (!inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&local)->sin_addr, buf, sizeof buf)) return std::nullopt;
  } else if (local.ss_family == AF_INET6) {
    if (!inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr, buf, sizeof buf))
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  return std::string(buf);
}

// A non-blocking connect that gives up once `now` reaches `deadline`; answers the connected
// descriptor or -1. The deadline is the probe's own, not one taken afresh here: a thread held up
// between the probe's look and this one would otherwise stretch the probe past its second.
int connect_until(const SocketAddress& a, int64_t deadline, const ConnectProber::Now& now) {
  const auto* sa = reinterpret_cast<const sockaddr*>(a.storage);
  const int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, sa, a.length) == 0) return fd;
  if (errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  for (;;) {
    const int64_t left = deadline - now();
    if (left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    // The timeout is in whole milliseconds, rounded down: 2.7 ms left waits 2 ms and the loop then
    // looks again. The floor of 1 keeps the last fraction of a millisecond from becoming a zero
    // timeout that spins.
    const int rc = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, left / 1'000'000)));
    if (rc < 0 && errno == EINTR) continue;
    if (rc == 0) continue;  // the budget is judged on the clock, not by the poll's timer
    if (rc < 0) break;
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    // Becoming writable only says that the attempt has ended; SO_ERROR tells a connection from a
    // refusal.
    if (err == 0) return fd;
    break;
  }
  ::close(fd);
  return -1;
}

bool same_address(const SocketAddress& a, const SocketAddress& b) {
  // The length is compared first, so memcmp covers just the bytes that were filled in for both.
  return a.length == b.length && std::memcmp(a.storage, b.storage, a.length) == 0;
}

}  // namespace

IoResult<std::vector<SocketAddress>> resolve(const std::string& text) {
  std::string host, port;
  split_host(text, host, port);
  if (!port.empty()) {
    // A failed lookup with the given port is not reported; the host is tried again with 443, and
    // the caller sees that second outcome.
    auto found = lookup(host, port);
    if (found.ok()) return found;
  }
  return lookup(host, "443");
}

Result<void, R2Error> R2::probe_signed(Millis limit) const {
  // With prefix "d1/w/p" the key is "d1/w/p/.pelk-reach-probe"; an empty prefix must not leave a
  // leading slash in the key.
  const std::string key = prefix_.empty() ? std::string(kProbeObject) : prefix_ + "/" + std::string(kProbeObject);
  Call c;
  c.method = "GET";
  c.path = object_path(key);
  c.range = "bytes=0-0";
  c.label = "probe";
  c.key = key;
  c.expected = {200, 206};
  c.limits.overall = limit;
  c.body_cap = 2;
  auto answer = call(c);
  if (answer.ok()) return {};
  R2Error e = std::move(answer).error();
  // The status alone cannot tell a missing object from a missing bucket, so the error code in the
  // excerpt decides. A missing object proves that the signed request was accepted and the bucket
  // exists; a missing bucket becomes a configuration error. A 404 naming neither is passed on as a
  // failure.
  if (e.kind == R2Error::Kind::Status && e.status == 404) {
    if (e.excerpt.find("<Code>NoSuchKey</Code>") != std::string::npos) return {};
    if (e.excerpt.find("<Code>NoSuchBucket</Code>") != std::string::npos) {
      return Err(R2Error::config("bucket " + bucket_ + " does not exist, so this drive is misconfigured: " + e.text()));
    }
  }
  return Err(std::move(e));
}

// This request bypasses call and expect, so it carries no signature, has to mark the store heard
// itself and does not look for HTML pages.
Result<void, R2Error> R2::probe(Millis limit) const {
  HttpRequest req;
  req.method = "HEAD";
  req.url = scheme() + "://" + endpoint_ + "/";
  req.host = endpoint_;
  req.limits.overall = limit;
  HttpExchange answer = agent_->send(req);
  if (answer.failure) return Err(R2Error::http(*answer.failure));
  heard();
  const uint16_t s = answer.head.status;
  // Statuses outside this set pass, 403 and 404 included: a refusal of an unsigned request still
  // shows that something answers. A 503 fails the probe, yet has already counted as heard.
  if ((s >= 300 && s <= 399) || s == 408 || s == 429 || (s >= 500 && s <= 599)) {
    return Err(R2Error::status_error("probe", "/", s, ""));
  }
  return {};
}

Result<ConnectProber, std::string> R2::connect_probe(const R2& client) {
  if (proxy_configured()) {
    return Err(std::string("a proxy is configured, and a direct connect would measure a path uploads do not take"));
  }
  return ConnectProber(client.endpoint_, [](const std::string& host) { return resolve(host); });
}

// The state sits behind a shared pointer because copies of the prober and a running refresh thread
// use it together.
ConnectProber::ConnectProber(std::string host, Resolver resolver, Now now) : addrs_(std::make_shared<Addrs>()) {
  addrs_->host = std::move(host);
  addrs_->resolver = std::move(resolver);
  addrs_->now = now ? std::move(now) : Now(platform::monotonic_nanos);
}

// Works in two phases: under the lock it may start a background refresh and copies the known
// addresses, then it connects without the lock. The refresh needs the same lock to store its
// result, so the very first call answers NotReady however fast the resolver is.
ConnectSample ConnectProber::operator()() const {
  std::vector<SocketAddress> addresses;
  std::optional<std::string> not_started;
  {
    std::lock_guard<std::mutex> lock(addrs_->mu);
    const int64_t now = addrs_->now();
    // Fractions are cut off, so "> 299" first holds at 300 s and "> 4" at 5 s; an age of 299.9 s
    // counts as 299 and is still fresh.
    auto whole_seconds = [&](int64_t since) { return (now - since) / 1'000'000'000LL; };
    const bool stale = !addrs_->resolved_at || whole_seconds(*addrs_->resolved_at) > 299;
    const bool may_start = !addrs_->refresh_started || whole_seconds(*addrs_->refresh_started) > 4;
    // The exchange stands last so that the flag is raised only when a refresh is really about to
    // start; raised earlier, it could stay set with no thread to clear it.
    if (stale && may_start && !addrs_->resolving.exchange(true, std::memory_order_acq_rel)) {
      addrs_->refresh_started = now;
      // The detached thread may outlive the prober, so it holds its own reference to the state.
      std::shared_ptr<Addrs> shared = addrs_;
      auto started = platform::start_thread([shared] {
        auto found = shared->resolver(shared->host);
        // A failed or empty lookup leaves the old addresses and their age alone. They stay stale,
        // so a probe at least 5 s after this start tries again.
        if (found.ok() && !found->empty()) {
          std::lock_guard<std::mutex> inner(shared->mu);
          shared->addresses = std::move(found).value();
          shared->resolved_at = shared->now();
        }
        shared->resolving.store(false, std::memory_order_release);
      });
      if (started.ok()) {
        started->detach();
      } else {
        // No thread will clear the flag, so clear it here, or no refresh would ever start again.
        addrs_->resolving.store(false, std::memory_order_release);
        not_started = std::move(started).error();
      }
    }
    addresses = addrs_->addresses;
  }
  if (not_started) {
    log_line("pelkos-r2: connect probes of " + addrs_->host +
             " keep the addresses they have and resolve again in 5 s: " + *not_started);
  }
  if (addresses.empty()) return ConnectSample{ConnectSample::Kind::NotReady, {}, std::nullopt};

  const Now& clock = addrs_->now;
  const int64_t start = clock();
  // One second covers all addresses together: if the first is refused after 600 ms, the next has
  // 400 ms. An address that never answers uses up whatever remains.
  const int64_t deadline = start + 1'000'000'000LL;
  for (const SocketAddress& a : addresses) {
    const int64_t began = clock();
    if (began >= deadline) break;
    const int fd = connect_until(a, deadline, clock);
    if (fd < 0) continue;
    // Timed from this address's own start, so earlier failed addresses do not inflate the sample.
    const auto took = std::chrono::nanoseconds(clock() - began);
    std::optional<std::string> local;
    {
      std::lock_guard<std::mutex> lock(addrs_->mu);
      auto& list = addrs_->addresses;
      // The address that answered moves to the front, so the next probe spends its second there
      // first. It is looked up by value because a refresh may have replaced the list during the
      // connect; if it is gone, nothing moves.
      for (size_t i = 0; i < list.size(); ++i) {
        if (same_address(list[i], a)) {
          const SocketAddress moved = list[i];
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          list.insert(list.begin(), moved);
          break;
        }
      }
      // The local address has to be read while the descriptor is still open.
      local = local_ip_of(fd);
    }
    ::close(fd);
    return ConnectSample{ConnectSample::Kind::Connected, took, std::move(local)};
  }
  return ConnectSample{ConnectSample::Kind::NoAnswer, {}, std::nullopt};
}

}  // namespace pelk::s3
