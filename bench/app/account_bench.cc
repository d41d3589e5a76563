// The account layer on a real keyring: vault reads and writes (they run on the GUI thread: the
// goal is p99 within 16 ms), the device's public keys after first use, one agreement and one
// signature. Each prints its p50 and p99 in milliseconds; goals, not gates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/account/curve25519.h"
#include "app/account/device_identity.h"
#include "app/account/keychain_secrets.h"
#include "platform/desktop/keychain.h"
#include "platform/desktop/testing/secret_service_bus.h"

namespace pelk::app::account {
namespace {

// Times each iteration of `work` and reports the median and the 99th percentile.
template <class F>
void timed(benchmark::State& state, F work) {
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

std::shared_ptr<desktop::Keychain> keychain() {
  static auto k = std::make_shared<desktop::SecretServiceKeychain>();
  return k;
}

void BM_VaultWrite(benchmark::State& state) {
  KeychainSecrets vault(keychain());
  const std::string record(600, 'r');
  timed(state, [&] {
    if (!vault.write(record, "signed-in").ok()) state.SkipWithError("vault write refused");
  });
}
BENCHMARK(BM_VaultWrite)->Iterations(200);

void BM_VaultRead(benchmark::State& state) {
  KeychainSecrets vault(keychain());
  if (!vault.write(std::string(600, 'r'), "signed-in").ok()) state.SkipWithError("vault write refused");
  timed(state, [&] { benchmark::DoNotOptimize(vault.read("signed-in")); });
}
BENCHMARK(BM_VaultRead)->Iterations(200);

void BM_PublicKeysAfterFirstUse(benchmark::State& state) {
  DeviceIdentity identity{KeychainStore(keychain())};
  if (!identity.publicKeys().ok()) state.SkipWithError("no keys");
  timed(state, [&] { benchmark::DoNotOptimize(identity.publicKeys()); });
}
BENCHMARK(BM_PublicKeysAfterFirstUse)->Iterations(200);

void BM_Agreement(benchmark::State& state) {
  DeviceIdentity identity{KeychainStore(keychain())};
  const Key32 peer = *x25519PublicOf(*x25519NewPrivate());
  if (!identity.publicKeys().ok()) state.SkipWithError("no keys");
  timed(state, [&] { benchmark::DoNotOptimize(identity.agreement(peer)); });
}
BENCHMARK(BM_Agreement)->Iterations(200);

void BM_Signature(benchmark::State& state) {
  DeviceIdentity identity{KeychainStore(keychain())};
  if (!identity.publicKeys().ok()) state.SkipWithError("no keys");
  timed(state, [&] { benchmark::DoNotOptimize(identity.sign("a challenge of the gateway")); });
}
BENCHMARK(BM_Signature)->Iterations(200);

}  // namespace
}  // namespace pelk::app::account

int main(int argc, char** argv) {
  // A keyring of its own on a private bus, named in the environment before anything reads it.
  pelk::desktop::testing::SecretServiceBus bus(true);
  if (bus.address().empty()) {
    std::fprintf(stderr, "no keyring for the account bench: %s\n", bus.why().c_str());
    return 1;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
