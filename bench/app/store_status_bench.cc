// One store-status round trip (operation 51) on a served drive's own socket and the decoding of its
// reply: what a move's watch pays each second and what each drive costs when the settings place
// is shown. The built daemon serves one drive from a home on a tmpfs of its own (needs root).
// Goal: p50 <= 2 ms. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/account/testing/keyed_daemon.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/store_wire.h"

namespace {

using namespace pelk::app;

void storeStatusRoundTrip(benchmark::State& state) {
  account::testing::KeyedDaemon daemon(PELKOS_DAEMON_PATH);
  daemon.addBareDrive("photos");
  if (!daemon.start().ok() || !daemon.serves(1)) {
    state.SkipWithError("the daemon did not serve its drive");
    return;
  }
  const std::string id = daemon.driveID("photos");
  const DaemonClient drive(daemon.driveSocket(id), 30);
  const Bytes payload = StoreWire::storeStatusRequest(id);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto reply = drive.request(DaemonOp::storeStatus, payload);
    if (!reply.ok()) {
      state.SkipWithError("the status was not answered");
      return;
    }
    auto status = StoreWire::Status::decode(*reply);
    if (!status) {
      state.SkipWithError("the status did not decode");
      return;
    }
    benchmark::DoNotOptimize(status);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  const double p50 = ms[ms.size() / 2], p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  std::printf("store status (op 51) and its decoding: p50 %.3f ms (goal <= 2 ms), p99 %.3f ms over %zu\n", p50, p99,
              ms.size());
}
BENCHMARK(storeStatusRoundTrip)->Iterations(2000);

}  // namespace
