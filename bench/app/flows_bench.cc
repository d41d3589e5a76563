// The sign-in flows: one SignInFlow::next that opens a device session at the gateway stand-in on
// loopback (its device list, organisations, challenge, session and profile; goal: p50 within
// 20 ms), and approval codes, 10,000 of them per iteration. Figures in milliseconds; goals, not
// gates.
#include <benchmark/benchmark.h>

#include <QObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/account/approval_code.h"
#include "app/account/sign_in_flow.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/qt_loop.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::account {
namespace {

// Takes its samples by value, so the sort leaves the caller's vector in run order. With an even
// count it returns the upper of the two middle values: for 50 samples, index 25, the 26th
// smallest. No samples gives 0.
double median(std::vector<double> ms) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void BM_SignInFlowOpens(benchmark::State& state) {
  testing::guiApp();
  pelk::testing::TempDir dir("flows-bench");
  std::string why;
  auto gateway = standin::Standin::start_in(dir.path(), &why);
  if (!gateway) {
    state.SkipWithError(why.c_str());
    return;
  }
  gateway->add_person({"id-1", "ada@example.com", "Ada", {}, {}, {}, {}});
  gateway->add_org("org-1", "Acme");
  gateway->add_member("org-1", "id-1", "owner");
  auto keychain = std::make_shared<testing::MemoryKeychain>();
  SignInFlow::Inputs in;
  in.identity = {gateway->sign_in_token("id-1"), "id-1", "ada@example.com", std::nullopt};
  in.gateway = gateway->base();
  in.deviceName = "Bench";
  in.device = DeviceIdentity(KeychainStore(keychain));
  QObject context;
  // The send keeps a pointer to the context, so the context is declared first and outlives it.
  AccountSend send = accountSender(AccountSide{&context, GatewayRetry::Link::live(), {}, {}}, in.gateway, in.identity.token);
  // The first run enrols; the device is approved and every timed run opens.
  auto enrolled = testing::awaitResult<SignInFlow::StepResult>([&](auto done) { SignInFlow::next(in, send, done); });
  // Null if no result came, the step failed, or it ended anywhere but Waiting. The pointer looks
  // into `enrolled`, which must stay alive while the device ID is read below.
  const auto* waiting = enrolled && enrolled->ok() ? std::get_if<SignInFlow::Step::Waiting>(&(*enrolled)->value) : nullptr;
  if (!waiting) {
    state.SkipWithError("the first run did not enrol this device");
    return;
  }
  gateway->approve_device(waiting->deviceID, "org-1");
  in.deviceID = waiting->deviceID;
  in.mayEnrol = false;
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto got = testing::awaitResult<SignInFlow::StepResult>([&](auto done) { SignInFlow::next(in, send, done); });
    // The sample is taken before the result is checked, so the check adds nothing to it. A failed
    // run returns before any median is reported.
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!got || !got->ok() || !std::holds_alternative<SignInFlow::Step::Opened>((*got)->value)) {
      state.SkipWithError("a run did not open");
      return;
    }
  }
  state.counters["p50_ms"] = median(ms);
  std::printf("SignInFlow.next opening at the stand-in: p50 %.2f ms over %zu runs (goal 20 ms)\n", median(ms), ms.size());
}
BENCHMARK(BM_SignInFlowOpens)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ApprovalCodes(benchmark::State& state) {
  std::array<uint8_t, 16> nonce{};
  size_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      // The low 16 bits of the counter fill the first two bytes, low byte first: 9999 is 0x270F,
      // stored as 0x0F, 0x27. Since 10,000 is below 65,536, no nonce repeats within an iteration.
      nonce[0] = static_cast<uint8_t>(i);
      nonce[1] = static_cast<uint8_t>(i >> 8);
      sum += approvalCode("mac-0123456789abcdef", nonce)[0];
    }
  }
  // Using one element of each code and keeping the sum stops the optimiser from dropping the calls
  // as unused.
  benchmark::DoNotOptimize(sum);
}
// The reported time covers 10,000 codes, so 5 ms would mean 0.5 µs a code.
BENCHMARK(BM_ApprovalCodes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelk::app::account
