// What the built pelkos-daemon costs at rest with 2 and with 16 drives, side by side: each drive
// signed in and leasing its credential from the gateway stand-in over a moto store, as a person's
// drives are, then left alone. After the daemon has settled (60 s, PELK_BENCH_SETTLE_SECONDS, so
// that its drives' first snapshot looks and feed passes are done), the CPU-seconds it spends over
// a fixed window (30 s, PELK_BENCH_IDLE_SECONDS) are read from /proc/PID/stat, with the share of
// one core, the cost per drive, its thread count and the threads that spent most by name. Goal:
// the cost per drive no higher at 16 drives than at 2. A figure, not a gate.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_ticks.h"
#include "platform/files.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

#ifndef PELKOS_DAEMON_PATH
#error "PELKOS_DAEMON_PATH names the daemon under test"
#endif

namespace {

using namespace pelk;
using Clock = std::chrono::steady_clock;

constexpr const char* kDevice = "d0d0d0d0-0000-4000-8000-00000000000d";

using bench::seconds_from_env;

// One daemon at rest over a number of drives.
struct AtRest {
  int drives = 0;
  double cpu_seconds = 0;
  double window = 0;
  size_t threads = 0;
  std::string busiest;
  std::string failed;
};

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

AtRest measure(int drives, const standin::Standin& gateway, int settle, int window) {
  AtRest out;
  out.drives = drives;
  testing::TempDir home{"rest-cost"};
  for (int i = 0; i < drives; ++i) {
    home.write("drives/drive-" + std::to_string(i) + "/key", std::string(32, static_cast<char>('a' + i)));
  }
  home.write("stage/.keep", "");
  const std::vector<std::string> env = {"HOME=" + home.path(),
                                        "PATH=/usr/bin:/bin",
                                        "PELKOS_DRIVES_DIR=" + home.join("drives"),
                                        "PELKOS_STAGE_DIRS=" + home.join("stage"),
                                        "PELKOS_BUDGET_MB=256",
                                        "PELK_GATEWAY_URL=" + gateway.base(),
                                        std::string("PELK_GATEWAY_TOKEN=") + kDevice,
                                        "PELK_GATEWAY_ORG=org-1"};
  const pid_t pid = testing::spawn_program({PELKOS_DAEMON_PATH}, env, home.path(), home.join("daemon.err"));
  if (pid <= 0) {
    out.failed = "the daemon did not start";
    return out;
  }
  const std::string log_path = home.join(".local/share/pelkDrive/daemon.log");
  const auto log = [&] { return platform::read_file(log_path).value_or(""); };
  // Every drive mounted and leasing: the drives' cadences are the ones of a signed-in person.
  const bool up = testing::eventually(
      [&] {
        const std::string text = log();
        return count_of(text, ": mounted") >= size_t(drives) &&
               count_of(text, "signing with a LEASED credential") >= size_t(drives);
      },
      std::chrono::minutes(3));
  if (!up) {
    out.failed = "not every drive mounted and leased:\n" + log();
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const auto before = bench::thread_ticks(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(window));
    const auto after = bench::thread_ticks(pid);
    out.window = std::chrono::duration<double>(Clock::now() - start).count();
    out.threads = after.ticks.size();
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    // A thread that ended within the window leaves its ticks out, as /proc no longer lists it.
    const auto ranked = bench::spent_by_name(before, after);
    long spent = 0;
    for (const auto& [t, name] : ranked) spent += t;
    out.cpu_seconds = static_cast<double>(spent) / tick;
    for (size_t i = 0; i < ranked.size() && i < 4; ++i) {
      char part[128];
      std::snprintf(part, sizeof part, "%s%s %.2f s", out.busiest.empty() ? "" : ", ", ranked[i].second.c_str(),
                    static_cast<double>(ranked[i].first) / tick);
      out.busiest += part;
    }
    if (out.busiest.empty()) out.busiest = "no thread ran";
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return out;
}

void BM_DaemonRestCost(benchmark::State& state) {
  const int settle = seconds_from_env("PELK_BENCH_SETTLE_SECONDS", 60);
  const int window = seconds_from_env("PELK_BENCH_IDLE_SECONDS", 30);
  testing::TempDir place{"rest-cost-gateway"};
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  if (!moto || !moto->create_bucket("pelk", &why)) return state.SkipWithError(why.c_str());
  standin::Options options;
  options.db_path = place.join("standin.sqlite");
  options.store_endpoint = "127.0.0.1:" + std::to_string(moto->port());
  options.tokens = {kDevice};
  options.storage_layout = 2;
  options.scope = "object-read-only";
  options.workspace = true;
  auto gateway = standin::Standin::start(options, &why);
  if (!gateway) return state.SkipWithError(why.c_str());
  for (auto _ : state) {
    std::vector<AtRest> runs;
    for (int drives : {2, 16}) {
      runs.push_back(measure(drives, *gateway, settle, window));
      if (!runs.back().failed.empty()) return state.SkipWithError(runs.back().failed.c_str());
    }
    std::printf("daemon at rest, signed in, every drive leasing, left alone for %d s after %d s to settle:\n", window,
                settle);
    std::printf("  %-9s %14s %12s %14s %8s\n", "drives", "CPU-seconds", "% of a core", "ms per drive/s", "threads");
    for (const AtRest& r : runs) {
      const double percent = 100.0 * r.cpu_seconds / r.window;
      std::printf("  %-9d %14.3f %12.2f %14.3f %8zu\n", r.drives, r.cpu_seconds, percent,
                  1000.0 * r.cpu_seconds / r.window / r.drives, r.threads);
      state.counters["cpu_s_" + std::to_string(r.drives)] = r.cpu_seconds;
    }
    for (const AtRest& r : runs) std::printf("  busiest with %d drives: %s\n", r.drives, r.busiest.c_str());
  }
}
BENCHMARK(BM_DaemonRestCost)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
