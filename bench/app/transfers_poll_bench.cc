// One poll of the transfers model against the built pelkos-daemon serving a drive with 200 files
// still owed to the store (it has none, so they stay owed) and a landings board of 20 lines: the
// four reads (operations 19, 60, 66 and the board), each reply decoded, the rows merged and
// measured against the samples of the poll before. Goal: p50 <= 5 ms. A goal, not a gate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/models/presence_answer.h"
#include "app/models/transfer_rows.h"
#include "app/models/transfers.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"

namespace {

using namespace pelk;
using namespace pelk::app::models;

constexpr int kRows = 200;
constexpr int kPolls = 300;

bool fill(smb::adapter::testing::ServedDaemon& served, const app::DaemonClient& drive) {
  for (int i = 0; i < kRows; ++i) {
    const std::string staged = served.stage_dir() + "/f" + std::to_string(i);
    if (!platform::replace_file(staged, "bytes of save " + std::to_string(i)).ok()) return false;
    app::Bytes body;
    wire::put_u64(body, 0);
    wire::put_text(body, "file-" + std::to_string(i) + ".txt");
    wire::put_text(body, staged);
    if (!drive.request(app::DaemonOp::commit, body).ok()) return false;
  }
  return true;
}

void BM_TransfersPoll200Rows(benchmark::State& state) {
  smb::adapter::testing::ServedDaemon served(PELKOS_DAEMON_PATH, {.real_disk = true});
  if (!served.start().ok()) return state.SkipWithError("the daemon did not start");
  const app::DaemonClient drive(served.drive_socket(), 30);
  const app::DaemonClient fleet(served.fleet_socket(), 30);
  if (!fill(served, drive)) return state.SkipWithError("the files were not saved");
  std::string board;
  for (int i = 0; i < 20; ++i) {
    board += "work\t" + std::to_string(100000 + i) + "\t5000000\t1000000\tfinishing\tclip-" + std::to_string(i) +
             ".mov\t\n";
  }
  const std::string landings = served.home() + "/landings";
  if (!platform::replace_file(landings, board).ok()) return state.SkipWithError("no board");

  Samples samples;
  std::vector<double> ms;
  size_t rows = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPolls; ++i) {
      platform::Stopwatch watch;
      TransfersPoll poll = askForTransfers(fleet, landings);
      if (!poll.transfers.ok() || !poll.uploads.ok() || !poll.openElsewhere.ok()) {
        return state.SkipWithError("a poll request failed");
      }
      auto decoded = decodeTransfers(*poll.transfers);
      auto elsewhere = decodeUploadsElsewhere(*poll.uploads);
      auto open = PresenceAnswer::decode(*poll.openElsewhere);
      if (!decoded || !elsewhere || !open) return state.SkipWithError("a poll reply did not decode");
      std::vector<Transfer> merged = mergedRows(std::move(*decoded), poll.landings);
      samples = measureRows(merged, samples, platform::monotonic_nanos(), false);
      rows = merged.size();
      benchmark::DoNotOptimize(merged);
      ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
    }
  }
  std::sort(ms.begin(), ms.end());
  const double p50 = ms[ms.size() / 2], p99 = ms[ms.size() * 99 / 100];
  state.counters["p50_ms"] = p50;
  std::printf("transfers poll (ops 19, 60, 66 and the board), %zu rows: p50 %.2f ms (goal <= 5 ms), p99 %.2f ms over "
              "%zu polls\n",
              rows, p50, p99, ms.size());
}

}  // namespace

BENCHMARK(BM_TransfersPoll200Rows)->Iterations(1)->Unit(benchmark::kMillisecond);
