// Gateway calls: GET /v1/me through the retry policy to the gateway stand-in on loopback (goal:
// p50 within 2 ms), and the GUI thread's longest stall while 100 calls hang at a peer that never
// answers (goal: within 16 ms, a frame). Each prints its figures in milliseconds; goals, not gates.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/account/gateway_call.h"
#include "app/account/gateway_retry.h"
#include "app/account/testing/raw_peer.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::account {
namespace {

QCoreApplication& guiApp() {
  static int argc = 1;
  static char name[] = "bench_app_gateway";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

double percentile(std::vector<double> ms, double p) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[static_cast<size_t>(p * static_cast<double>(ms.size() - 1))];
}

void BM_GetMeThroughTheRetryPolicy(benchmark::State& state) {
  pelk::testing::TempDir dir("gateway-bench");
  std::string why;
  auto gateway = standin::Standin::start_in(dir.path(), &why);
  if (!gateway) {
    state.SkipWithError(why.c_str());
    return;
  }
  gateway->add_person({"id-1", "ada@example.com", "Ada", {}, {}, {}, {}});
  const std::string token = gateway->sign_in_token("id-1");
  const GatewayRetry::Request request{gateway->base() + "/v1/me", "GET", {{"authorization", "Bearer " + token}}, {}, 60};
  const GatewayRetry::Link link = GatewayRetry::Link::live();
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    GatewayRetry::Outcome got = GatewayRetry::send(request, link, std::nullopt);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!got.ok() || got->status != 200) {
      state.SkipWithError("the stand-in did not answer 200");
      return;
    }
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
  std::printf("GET /v1/me through GatewayRetry.send: p50 %.3f ms, p99 %.3f ms (goal p50 <= 2 ms)\n",
              percentile(ms, 0.5), percentile(ms, 0.99));
}
BENCHMARK(BM_GetMeThroughTheRetryPolicy)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_GuiThreadWhileAHundredCallsHang(benchmark::State& state) {
  QCoreApplication& app = guiApp();
  for (auto _ : state) {
    testing::RawPeer peer(testing::RawPeer::Mode::hang);
    QObject context;
    int ended = 0;
    double longest = 0;
    QElapsedTimer since;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6);
      since.restart();
    });
    since.start();
    tick.start(1);
    const AccountSide side{&context, GatewayRetry::Link::live(), {}, {}};
    for (int i = 0; i < 100; ++i) {
      gatewayCall(side, {"GET", "/v1/me", {}}, "tok", peer.base(), std::nullopt, [&](GatewayCallResult) { ++ended; });
    }
    // Every call ends at its 20-second attempt timeout; the loop runs as the GUI thread would.
    QDeadlineTimer guard(60000);
    while (ended < 100 && !guard.hasExpired()) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    tick.stop();
    // The timer's own period is not a stall.
    state.counters["longest_stall_ms"] = std::max(0.0, longest - 1);
    std::printf("GUI thread while 100 calls hang: longest stall %.3f ms (goal <= 16 ms), %d calls ended\n",
                std::max(0.0, longest - 1), ended);
  }
}
BENCHMARK(BM_GuiThreadWhileAHundredCallsHang)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace pelk::app::account
