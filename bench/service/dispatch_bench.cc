// The daemon's request path on a real socket: operation 15 (the capability word, answered by the
// dispatcher without touching a drive) sent on one open connection again and again, and the way
// the real clients ask, one connection per request (connect, request, reply, close). Prints the
// median and the 99th percentile of each, in microseconds, beside their targets (50 us and
// 300 us at the median). For scale it also prints a bare round trip between two threads over a
// socket pair, one write each way, with no frame, dispatch or log at all: the floor this machine
// sets under the first figure.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "daemon/service/serve/dispatch/dispatcher.h"
#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/listener/listener.h"
#include "daemon/service/serve/listener/socket_address.h"
#include "daemon/service/serve/peer/peer_check.h"
#include "daemon/service/serve/wire/frame.h"
#include "platform/clock.h"
#include "testing/daemon_client.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;

constexpr int kRequests = 20000;
constexpr int kConnections = 5000;

struct Served {
  testing::TempDir dir{"bench-daemon"};
  std::unique_ptr<service::Fleet> fleet;
  std::unique_ptr<listener::Listener> bound;
  std::string path;
};

std::unique_ptr<Served> serve() {
  auto s = std::make_unique<Served>();
  s->fleet = std::make_unique<service::Fleet>(std::vector<service::SlotPlan>{{"", "bench", s->dir.path(), {}}}, 64, 4);
  s->path = s->dir.join("pelkos.sock");
  listener::ListenerSetup setup{std::make_shared<service::Dispatcher>(*s->fleet),
                                std::make_shared<peer::PeerCheck>(""), [](const std::string&) {}, {}, {}};
  auto bound = listener::listen(s->path, 0, std::move(setup));
  if (!bound.ok()) {
    std::fprintf(stderr, "cannot serve: %s\n", bound.error().text.c_str());
    return nullptr;
  }
  s->bound = std::move(bound).value();
  return s;
}

double percentile(std::vector<double>& us, double p) {
  std::sort(us.begin(), us.end());
  return us[static_cast<size_t>(p * static_cast<double>(us.size() - 1))];
}

void report(benchmark::State& state, const char* what, std::vector<double>& us, double target) {
  double p50 = percentile(us, 0.5);
  double p99 = percentile(us, 0.99);
  state.counters["p50_us"] = p50;
  state.counters["p99_us"] = p99;
  std::printf("%s: p50 %.1f us (target <= %.0f us), p99 %.1f us over %zu requests\n", what, p50, target, p99, us.size());
}

void BM_CapabilitiesOnAnOpenConnection(benchmark::State& state) {
  auto s = serve();
  if (!s) return state.SkipWithError("no listener");
  auto fd = listener::connect_unix(s->path);
  if (!fd) return state.SkipWithError("cannot connect");
  std::vector<double> us;
  us.reserve(kRequests);
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      platform::Stopwatch watch;
      if (!wire::write_frame(*fd, 15, {}).ok()) return state.SkipWithError("write failed");
      auto reply = wire::read_frame(*fd);
      if (!reply.ok() || reply->kind != wire::kSuccess) return state.SkipWithError("no reply");
      us.push_back(static_cast<double>(watch.nanos()) / 1000.0);
    }
  }
  ::close(*fd);
  report(state, "op 15 on an open connection", us, 50);
}

void BM_CapabilitiesConnectRequestClose(benchmark::State& state) {
  auto s = serve();
  if (!s) return state.SkipWithError("no listener");
  std::vector<double> us;
  us.reserve(kConnections);
  for (auto _ : state) {
    for (int i = 0; i < kConnections; ++i) {
      platform::Stopwatch watch;
      auto reply = testing::daemon_request(s->path, 15);
      if (!reply.ok()) return state.SkipWithError("no reply");
      us.push_back(static_cast<double>(watch.nanos()) / 1000.0);
    }
  }
  report(state, "op 15, connect + request + close", us, 300);
}

void BM_BareSocketRoundTrip(benchmark::State& state) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return state.SkipWithError("no socket pair");
  std::thread echo([fd = pair[1]] {
    uint8_t b[16];
    while (::read(fd, b, sizeof b) > 0) {
      if (::write(fd, b, 13) != 13) return;
    }
  });
  std::vector<double> us;
  us.reserve(kRequests);
  for (auto _ : state) {
    uint8_t b[16] = {15};
    for (int i = 0; i < kRequests; ++i) {
      platform::Stopwatch watch;
      if (::write(pair[0], b, 5) != 5 || ::read(pair[0], b, sizeof b) <= 0) break;
      us.push_back(static_cast<double>(watch.nanos()) / 1000.0);
    }
  }
  ::shutdown(pair[0], SHUT_RDWR);
  echo.join();
  ::close(pair[0]);
  ::close(pair[1]);
  if (us.empty()) return state.SkipWithError("round trip failed");
  double p50 = percentile(us, 0.5);
  state.counters["p50_us"] = p50;
  std::printf("bare socket round trip (the floor): p50 %.1f us over %zu round trips\n", p50, us.size());
}

BENCHMARK(BM_BareSocketRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapabilitiesOnAnOpenConnection)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapabilitiesConnectRequestClose)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
