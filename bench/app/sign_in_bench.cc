// This device's sign-in legs: one drive-key hand-down of 16 drives waiting on this device's key
// against the built pelkos-daemon (the waiting list, 16 agreements, the handover and the daemon
// opening all 16; goal <= 50 ms), and the browser leg at the gateway stand-in with the browser
// opener left out (configuration, attempt and page, the gate, the code exchange and its reading;
// goal <= 10 ms). Goals, not gates.
#include <benchmark/benchmark.h>

#include <QObject>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/account/browser_auth.h"
#include "app/account/daemon_hand_down.h"
#include "app/account/gateway_call.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/qt_loop.h"
#include "platform/clock.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace {

using namespace pelk;
using namespace pelk::app::account;
namespace fixtures = pelk::app::account::testing;

constexpr int kHandDownRounds = 12;
constexpr int kDrives = 16;
constexpr int kBrowserLegs = 200;

// Takes its samples by value, so sorting leaves the caller's order alone. The index is cut down,
// not rounded or interpolated: 12 samples at 0.5 give 5.5 and so index 5, the sixth smallest, 200
// at 0.99 give 197.01 and so index 197, and p = 1.0 gives the largest. There must be at least one
// sample and p must lie in 0 to 1.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// Passes requests on and keeps how long the last handover (operation 39 with a body) took.
struct TimedHandover final : app::DaemonRequesting {
  explicit TimedHandover(const app::DaemonRequesting& next) : next(next) {}
  Result<app::Bytes, app::DaemonError> request(app::DaemonOp op, app::BodyView payload) const override {
    platform::Stopwatch watch;
    auto reply = next.request(op, payload);
    // The same operation with an empty body passes through untimed. The time is kept whether or
    // not the reply succeeded, and the next handover overwrites it.
    if (op == app::DaemonOp::driveKeys && !payload.empty()) handoverMs = watch.millis();
    return reply;
  }
  // Held by reference, so the wrapped client has to outlive this object.
  const app::DaemonRequesting& next;
  // Mutable because request() is const in the interface and still has to record the time.
  mutable double handoverMs = 0;
};

void BM_HandDownSixteenWaitingDrives(benchmark::State& state) {
  auto keychain = std::make_shared<fixtures::MemoryKeychain>();
  const DeviceIdentity identity{KeychainStore(keychain)};
  auto key = identity.sealingPublicKey();
  if (!key.ok()) return state.SkipWithError("no sealing key");
  fixtures::KeyedDaemon served(PELKOS_DAEMON_PATH);
  // Every drive is sealed to the one key `identity` holds, which is what lets the hand-down below
  // open all 16. They are added before the loop's first restart().
  for (int i = 0; i < kDrives; ++i) served.addSealedDrive("drive-" + std::to_string(i), {{recipientID(*key), *key}});
  const app::DaemonClient client(served.fleetSocket(), 30);
  const TimedHandover fleet(client);
  std::vector<double> ms, handoverMs;
  for (auto _ : state) {
    for (int round = 0; round < kHandDownRounds; ++round) {
      // Each start forgets what was handed down, so all 16 wait again.
      if (!served.restart().ok()) return state.SkipWithError("the daemon did not start");
      // Started after the restart, so the daemon's start-up counts in the benchmark's own time but
      // not in p50_ms.
      platform::Stopwatch watch;
      auto result = DaemonDriveKeys::handDown(fleet, identity);
      const double took = watch.millis();
      // A round that opened fewer drives would have done less work and pulled the median down, so
      // it ends the run instead of being counted.
      if (!result.ok() || result->mounted != kDrives) return state.SkipWithError("the drives did not all open");
      ms.push_back(took);
      // One `fleet` serves all rounds, so its time is read here, before the next round replaces
      // it.
      handoverMs.push_back(fleet.handoverMs);
    }
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  std::printf("drive-key hand-down, %d waiting drives: p50 %.2f ms (goal <= 50 ms), max %.2f ms over %zu rounds; "
              "of which the daemon's answer to the handover (opening the drives) p50 %.2f ms\n",
              kDrives, percentile(ms, 0.5), percentile(ms, 1.0), ms.size(), percentile(handoverMs, 0.5));
}

void BM_BrowserLegAtTheStandin(benchmark::State& state) {
  fixtures::guiApp();
  pelk::testing::TempDir dir("bench-sign-in");
  std::string why;
  auto gateway = standin::Standin::start_in(dir.path(), &why);
  if (!gateway) return state.SkipWithError(why.c_str());
  gateway->add_person({"id_ana", "ana@example.test"});
  const std::string base = gateway->base();
  QObject context;
  const AccountSide side{&context, GatewayRetry::Link::live(), [](const std::optional<std::string>&) {},
                         [](const std::string&, long, const std::string&) {}};
  // Makes the callback-style gatewayCall synchronous: awaitResult supplies `done` and hands back
  // what it was given. The result is checked at two levels, first that there is one, then that it
  // is ok.
  const auto call = [&](const ControlPlane::Call& c) {
    return fixtures::awaitResult<GatewayCallResult>(
        [&](auto done) { gatewayCall(side, c, "", base, std::string("offline"), done); });
  };
  std::vector<double> ms, configMs, exchangeMs;
  for (auto _ : state) {
    for (int i = 0; i < kBrowserLegs; ++i) {
      platform::Stopwatch watch;
      auto answered = call(BrowserAuth::configCall());
      // Read from the leg's own watch, which has only just started, so this is the configuration
      // call alone and also part of the leg's total.
      configMs.push_back(watch.millis());
      if (!answered || !answered->ok()) return state.SkipWithError("no configuration");
      auto config = BrowserAuth::readConfig(static_cast<int>((*answered)->status), (*answered)->body);
      if (!config.ok()) return state.SkipWithError("the configuration did not read");
      // A fresh attempt for each leg. Its challenge and state go into the minted callback, while
      // its verifier is kept back for the code exchange, as in PKCE.
      const BrowserAuth::Attempt attempt = BrowserAuth::newAttempt();
      auto page = BrowserAuth::signInPageURL(*config, attempt, base, std::string("ana@example.test"));
      BrowserAuth::CallbackGate gate;
      const auto now = std::chrono::system_clock::now();
      // begin() and receive() get the same `now`, so the gate sees no time pass between them.
      gate.begin(attempt, now);
      // Where the browser would be: the stand-in mints the callback for the attempt.
      const standin::MintedCode minted = gateway->mint_code("id_ana", attempt.challenge, attempt.state);
      const BrowserAuth::Callback back = gate.receive(minted.callback_url, now);
      // `answer` points into `back`, which must stay alive until the code has been used in the
      // exchange.
      const auto* answer = std::get_if<BrowserAuth::Callback::Answer>(&back.value);
      if (!page.ok() || !answer || !answer->code.ok()) return state.SkipWithError("the gate did not answer");
      platform::Stopwatch exchangeWatch;
      auto exchanged = call(BrowserAuth::codeExchangeCall(*answer->code, attempt.verifier));
      exchangeMs.push_back(exchangeWatch.millis());
      if (!exchanged || !exchanged->ok()) return state.SkipWithError("no exchange");
      auto identity = BrowserAuth::readIdentity(static_cast<int>((*exchanged)->status), (*exchanged)->body);
      if (!identity.ok()) return state.SkipWithError("the exchange did not read");
      ms.push_back(watch.millis());
    }
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  std::printf("browser leg at the stand-in, opener aside: p50 %.2f ms (goal <= 10 ms), p99 %.2f ms over %zu legs; "
              "of which the configuration call p50 %.2f ms and the code exchange p50 %.2f ms\n",
              percentile(ms, 0.5), percentile(ms, 0.99), ms.size(), percentile(configMs, 0.5),
              percentile(exchangeMs, 0.5));
}

}  // namespace

// One iteration already holds all 12 rounds, so the reported time is their sum with the restarts;
// p50_ms is the figure for one hand-down.
BENCHMARK(BM_HandDownSixteenWaitingDrives)->Iterations(1)->Unit(benchmark::kMillisecond);
// Likewise the reported time covers all 200 legs, and p50_ms is for one.
BENCHMARK(BM_BrowserLegAtTheStandin)->Iterations(1)->Unit(benchmark::kMillisecond);
