// The built pelkos-daemon at rest, serving 1 and 16 drives: the share of one core it spends over
// a measured stretch (30 s, PELK_BENCH_IDLE_SECONDS to change it) after it has settled, left
// alone and while the app's drive list is asked once a second as the window on screen asks it
// (operations 8, 9, 36 and 39 on the fleet socket, 49 on each drive's own). Each figure is
// printed with the daemon's busiest threads by name, for which worker's cadence costs it.
// Goal: under 1 % at 16 drives. Goals, not gates.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/drive_mount.h"
#include "app/spine/mounting/drives.h"
#include "bench/app/served_drives.h"
#include "bench/process_ticks.h"
#include "platform/paths.h"
#include "smb/adapter/testing/served_daemon.h"

namespace {

using namespace pelk;
using Clock = std::chrono::steady_clock;

using bench::seconds_from_env;
using bench::stat_fields;

// The pid of this process's child running pelkos-daemon; -1 when there is none.
pid_t daemon_child() {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (dirent* e = ::readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::string name;
    const auto f = stat_fields("/proc/" + std::string(e->d_name) + "/stat", &name);
    if (f.size() > 1 && std::atoi(f[1].c_str()) == ::getpid() && name == "pelkos-daemon") found = pid;
  }
  ::closedir(proc);
  return found;
}

using Threads = bench::ThreadTicks;

// What the stretch cost: the share of one core, and the three thread names that spent most.
std::string spent(const Threads& before, const Threads& after, double seconds, double* percent) {
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const auto ranked = bench::spent_by_name(before, after);
  *percent = 100.0 * static_cast<double>(after.total() - before.total()) / tick / seconds;
  std::string top;
  for (size_t i = 0; i < ranked.size() && i < 3; ++i) {
    char part[128];
    std::snprintf(part, sizeof part, "%s%s %.2f %%", top.empty() ? "" : ", ", ranked[i].second.c_str(),
                  100.0 * static_cast<double>(ranked[i].first) / tick / seconds);
    top += part;
  }
  return top.empty() ? "no thread ran" : top;
}

void BM_DaemonAtRest(benchmark::State& state) {
  const int drives_served = static_cast<int>(state.range(0));
  const bool polled = state.range(1) != 0;
  const int settle = seconds_from_env("PELK_BENCH_SETTLE_SECONDS", 10);
  const int stretch = seconds_from_env("PELK_BENCH_IDLE_SECONDS", 30);
  smb::adapter::testing::ServedDaemon served(PELKOS_DAEMON_PATH, {.real_disk = true});
  std::unique_ptr<app::DaemonClient> fleet;
  if (const std::string why = pelk::bench::serveDrives(served, drives_served, fleet); !why.empty())
    return state.SkipWithError(why.c_str());
  const pid_t pid = daemon_child();
  if (pid <= 0) return state.SkipWithError("no daemon child found");

  std::vector<std::string> known;
  if (auto list = app::decodeDriveList(*fleet->request(app::DaemonOp::drives))) {
    for (const app::DriveInfo& d : *list) known.push_back(d.id);
  }
  const mounting::ClientOn clientOn = mounting::daemonClients();
  const auto group = platform::Places::for_home(served.home()).group();
  const std::string refusals = served.home() + "/name-refusals";
  // Runs the stretch, asking the drive list once a second when polled.
  const auto rest = [&](int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    for (auto next = Clock::now(); next < until; next += std::chrono::seconds(1)) {
      if (polled) benchmark::DoNotOptimize(mounting::askDrives(*fleet, known, clientOn, group, refusals));
      std::this_thread::sleep_until(std::min(next + std::chrono::seconds(1), until));
    }
  };
  for (auto _ : state) {
    rest(settle);
    const Threads before = bench::thread_ticks(pid);
    const auto start = Clock::now();
    rest(stretch);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    double percent = 0;
    const std::string top = spent(before, bench::thread_ticks(pid), took, &percent);
    state.counters["cpu_percent"] = percent;
    std::printf("daemon at rest, %d drive(s)%s: %.2f %% of a core over %.0f s%s; busiest: %s\n", drives_served,
                polled ? ", drive list asked every second" : ", left alone", percent, took,
                drives_served == 16 ? " (goal < 1 %)" : "", top.c_str());
  }
}
BENCHMARK(BM_DaemonAtRest)->Args({1, 0})->Args({16, 0})->Args({1, 1})->Args({16, 1})->Iterations(1)->Unit(
    benchmark::kSecond);

}  // namespace
