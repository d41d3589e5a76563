// Standing up the share of a drive whose root holds 10,000 entries: the share's link, the root's
// first listing (most of the cost: one reply of 10,000 entries decoded), the capability word, the
// scratch folder, the backend and the look for saves to resume, on the built daemon over a
// temporary home. The entries are made once by another client of the daemon (op 11); each
// iteration is one whole stand-up. Prints p50 and the slowest; the goal is well under a second, so
// a start-up with a few large drives is not held up by them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/service/stand_up.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/daemon_client.h"

namespace {

using namespace pelk;
using smb::adapter::testing::ServedDaemon;

constexpr int kRootEntries = 10'000;
constexpr int kStandUps = 15;

bool create(const std::string& socket, const std::string& name) {
  wire::Bytes body;
  wire::put_u64(body, 0);
  wire::put_u8(body, 0);
  wire::put_text(body, name);
  auto r = testing::daemon_request(socket, 11, body);
  return r.ok() && r->reply.kind == wire::kSuccess;
}

void BM_StandUpOfATenThousandEntryRoot(benchmark::State& state) {
  ServedDaemon daemon{PELKOS_DAEMON_PATH, ServedDaemon::Options{.real_disk = true}};
  if (!daemon.start().ok()) return state.SkipWithError("the daemon did not serve");
  for (int i = 0; i < kRootEntries; ++i) {
    if (!create(daemon.drive_socket(), "entry-" + std::to_string(i) + ".txt")) {
      return state.SkipWithError("op 11 failed");
    }
  }
  asio::thread_pool runtime(2);
  smb::adapter::StandUpSetup setup{platform::Places::for_home(daemon.home())};
  setup.runtime = runtime.get_executor();
  setup.icon.fixed_file = std::nullopt;
  const smb::adapter::DriveRecord drive{daemon.drive_id(), "Big"};

  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kStandUps; ++i) {
      std::promise<bool> answer;
      auto ready = answer.get_future();
      const auto start = std::chrono::steady_clock::now();
      asio::co_spawn(
          runtime,
          [&]() -> asio::awaitable<void> {
            auto stood =
                co_await smb::adapter::stand_up("Big", drive, daemon.fleet_socket(), daemon.stage_dir(), setup);
            const bool listed = stood.ok() && stood->root_entries == static_cast<size_t>(kRootEntries);
            if (stood.ok()) stood->backend->share().parts.opens->stop();
            answer.set_value(listed);
          },
          asio::detached);
      if (!ready.get()) return state.SkipWithError("the stand-up failed or listed another count");
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  const double p50 = ms[ms.size() / 2], slowest = ms.back();
  state.counters["p50_ms"] = p50;
  state.counters["slowest_ms"] = slowest;
  std::printf("stand-up of a drive with %d root entries: p50 %.1f ms, slowest %.1f ms over %zu stand-ups\n",
              kRootEntries, p50, slowest, ms.size());
  runtime.stop();
  runtime.join();
}
BENCHMARK(BM_StandUpOfATenThousandEntryRoot)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
