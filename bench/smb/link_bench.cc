// Operation 2 (one item's metadata) on the built daemon over a temporary home, two ways: through
// the adapter's daemon link, each request on a fresh connection under its deadline timer as the
// share's handles send it, and straight through the test client to the same socket, which is the
// daemon's own figure. Prints p50 and p99 of each; the goal is that the link adds little to the
// daemon's own time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/clock.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/daemon_client.h"
#include "testing/frame_peer_runner.h"

namespace {

using namespace pelk;
using smb::adapter::testing::ServedDaemon;

constexpr int kRequests = 2000;

// One daemon for the whole program, with one file to ask about.
struct Served {
  ServedDaemon daemon{PELKOS_DAEMON_PATH, ServedDaemon::Options{.real_disk = true}};
  uint64_t item = 0;
  bool ready = false;
  Served() {
    if (!daemon.start().ok()) return;
    wire::Bytes body;
    wire::put_u64(body, 0);
    wire::put_u8(body, 0);
    wire::put_text(body, "readme.txt");
    auto made = testing::daemon_request(daemon.drive_socket(), 11, body);
    if (!made.ok() || made->reply.kind != wire::kSuccess) return;
    wire::Body b(made->reply.body);
    item = b.u64().value_or(0);
    ready = item != 0;
  }
};

Served& served() {
  static Served s;
  return s;
}

double percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void report(benchmark::State& state, const char* how, std::vector<double>& ms) {
  const double p50 = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  std::printf("op 2 %s: p50 %.3f ms, p99 %.3f ms over %zu requests\n", how, p50, p99, ms.size());
}

void BM_MetadataThroughTheLink(benchmark::State& state) {
  Served& s = served();
  if (!s.ready) return state.SkipWithError("the daemon did not serve");
  auto link = smb::adapter::Daemon::make({s.daemon.drive_socket(), "bench", nullptr, nullptr});
  pelk::testing::LinkRunner runner;
  std::vector<double> ms;
  bool failed = false;
  for (auto _ : state) {
    // Timed on the runtime itself, as a handle's coroutine waits for its answer.
    runner.run([&]() -> asio::awaitable<void> {
      for (int i = 0; i < kRequests && !failed; ++i) {
        platform::Stopwatch watch;
        auto item = co_await link->metadata(s.item);
        ms.push_back(watch.millis());
        failed = !item.ok();
      }
    }());
    if (failed) return state.SkipWithError("a metadata request failed");
  }
  report(state, "through the link", ms);
}

void BM_MetadataStraightToTheSocket(benchmark::State& state) {
  Served& s = served();
  if (!s.ready) return state.SkipWithError("the daemon did not serve");
  wire::Bytes body;
  wire::put_u64(body, s.item);
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      platform::Stopwatch watch;
      auto got = testing::daemon_request(s.daemon.drive_socket(), 2, body);
      ms.push_back(watch.millis());
      if (!got.ok() || got->reply.kind != wire::kSuccess) return state.SkipWithError("a metadata request failed");
    }
  }
  report(state, "straight to the daemon's socket", ms);
}

BENCHMARK(BM_MetadataStraightToTheSocket)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetadataThroughTheLink)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
