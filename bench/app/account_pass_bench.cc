// One pass of the account model's loop while signed in, no renewal due: the stored session read
// from the vault, and on every third pass the drives and devices checks at the gateway stand-in
// with the adoption against the built pelkos-daemon (trusting this program as the application).
// Timed from the clock's step to the pass counted, so it holds the loop's own hops between the
// GUI thread and the drive thread. Goal <= 20 ms at p50; a goal, not a gate.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/account/account_model.h"
#include "app/account/recipient_id.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/trust_file.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace {

using namespace pelk;
using namespace pelk::app::account;
namespace fixtures = pelk::app::account::testing;

constexpr int kPasses = 300;
constexpr const char* kOrg = "org-team";

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_OnePassSignedIn(benchmark::State& state) {
  fixtures::guiApp();
  if (!fixtures::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE)) {
    state.SkipWithError("trust file not written");
    return;
  }
  pelk::testing::TempDir dir("account-pass-bench");
  std::string why;
  auto gateway = standin::Standin::start_in(dir.path(), &why);
  if (!gateway) {
    state.SkipWithError(why.c_str());
    return;
  }
  gateway->add_person({"id_ana", "ana@example.test", std::string("Ana"), {}, {}, {}, {}});
  gateway->add_org(kOrg, "Team");
  gateway->add_member(kOrg, "id_ana", "owner");

  // One drive the daemon already serves and the gateway lists: the steady pass adopts nothing.
  fixtures::ModelRig rig;
  fixtures::KeyedDaemon daemon(PELKOS_DAEMON_TRUSTING_PATH);
  const std::string me = recipientID(*rig.keys.sealingPublicKey());
  const std::string work = daemon.addSealedDrive("work", {{me, *rig.keys.sealingPublicKey()}});
  if (!daemon.start().ok()) {
    state.SkipWithError("daemon did not start");
    return;
  }
  app::DaemonClient client(daemon.fleetSocket(), 30);
  rig.daemon = &client;
  if (!rig.storedSession(*gateway, std::chrono::seconds(2592000), kOrg)) {
    state.SkipWithError("session not stored");
    return;
  }
  gateway->add_drive(kOrg, work, "Work");

  auto model = rig.make(gateway->base());
  model->runPasses();
  if (!fixtures::spinUntil([&] { return model->tick() == 1; }) || !model->state().session()) {
    state.SkipWithError("first pass did not end signed in");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kPasses; ++i) {
      const int64_t before = model->tick();
      QElapsedTimer timer;
      timer.start();
      rig.clock->advance(20);
      if (!fixtures::spinUntil([&] { return model->tick() == before + 1; })) {
        state.SkipWithError("a pass did not end");
        return;
      }
      ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
  }
  model->stopPasses();
  if (!model->state().session()) {
    state.SkipWithError("the passes signed out");
    return;
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  std::printf("one account pass signed in, no renewal: p50 %.2f ms (goal <= 20 ms), p99 %.2f ms, max %.2f ms over %zu "
              "passes (a third with the drives and devices checks)\n",
              percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0), ms.size());
}

BENCHMARK(BM_OnePassSignedIn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
