// From a change made on a drive by another client of the daemon (op 11) to the completion of the
// CHANGE_NOTIFY an SMB client keeps pending on a folder of the server, through the change-journal
// watch: the built daemon over a temporary home, the server core in this process over a folder
// share, impacket as the client. Prints p50 and p99. The daemon looks at its journal every 250 ms
// while it holds the watch's request, so each change is made at a random point of that step (a
// change made at once after the last completion would always meet the step at its start); the
// goal is a p50 near half the step, the watch adding nothing that shows beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/service/journal_watch.h"
#include "smb/adapter/service/testing/notify_peer.h"
#include "smb/adapter/service/testing/notify_server.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;
using smb::adapter::testing::FaultProxy;
using smb::adapter::testing::NotifyPeer;
using smb::adapter::testing::NotifyServer;
using smb::adapter::testing::ServedDaemon;

constexpr int kChanges = 40;

double percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

bool create(const std::string& socket, const std::string& name) {
  wire::Bytes body;
  wire::put_u64(body, 0);
  wire::put_u8(body, 0);
  wire::put_text(body, name);
  auto r = testing::daemon_request(socket, 11, body);
  return r.ok() && r->reply.kind == wire::kSuccess;
}

void BM_ChangeElsewhereToCompletedNotify(benchmark::State& state) {
  ServedDaemon daemon{PELKOS_DAEMON_PATH, ServedDaemon::Options{.real_disk = true}};
  if (!daemon.start().ok()) return state.SkipWithError("the daemon did not serve");
  auto proxy = FaultProxy::start(daemon.home() + "/watch.sock", daemon.drive_socket());
  if (!proxy.ok()) return state.SkipWithError("no proxy");
  NotifyServer server;
  if (!server.failure().empty()) return state.SkipWithError(server.failure().c_str());
  testing::TempDir folder("share");
  folder.write("Inbox/.keep", "");
  if (!server.add_share("Docs", folder.path()).ok()) return state.SkipWithError("the share was refused");
  NotifyPeer client(server.port(), "Docs", "Inbox");
  if (!client.await_pending()) return state.SkipWithError("the client holds no request");
  server.spawn(smb::adapter::watch_journal("Docs", smb::adapter::Daemon::make({(*proxy)->path(), "Docs", nullptr, nullptr}),
                                           server.server()));
  // The watch holds its starting position once its second request reaches the daemon.
  if (!testing::eventually([&] { return (*proxy)->requests(40) >= 2; })) return state.SkipWithError("no watch");

  std::vector<double> ms;
  int n = 0;
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> phase(0, 249);
  for (auto _ : state) {
    for (int i = 0; i < kChanges; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(phase(rng)));
      const auto start = std::chrono::steady_clock::now();
      if (!create(daemon.drive_socket(), "change-" + std::to_string(n++))) return state.SkipWithError("op 11 failed");
      if (client.await_completed() != smb::adapter::testing::kStatusNotifyEnumDir) {
        return state.SkipWithError("the request did not complete");
      }
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      client.arm();
      if (!client.await_pending()) return state.SkipWithError("the client could not arm again");
    }
  }
  const double p50 = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  std::printf("op 11 to completed CHANGE_NOTIFY: p50 %.1f ms, p99 %.1f ms over %zu changes\n", p50, p99, ms.size());
}
BENCHMARK(BM_ChangeElsewhereToCompletedNotify)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
