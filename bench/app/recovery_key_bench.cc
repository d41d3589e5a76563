// Reading a typed Recovery Kit key and deriving its publics (two HKDF-SHA256 derivations, an X25519
// and an Ed25519 public key, the fingerprint and the key id): the step that runs before the daemon
// is asked anything. Goal: p50 <= 1 ms. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/models/recovery_key.h"

namespace {

using pelk::app::models::RecoveryKey;

// A key as a person types it: in groups, lower case, a hyphen between groups.
constexpr const char* kTyped = "37swx-0zgtw-8pw8z-t8862-wzy31-q552p-t1fjg";

void parseAndPublics(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto key = RecoveryKey::parse(kTyped);
    if (!key.ok()) {
      state.SkipWithError("the key did not read");
      return;
    }
    benchmark::DoNotOptimize(key->publics());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(parseAndPublics)->Iterations(2000);

}  // namespace
