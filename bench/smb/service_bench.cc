// pelkos-smb itself, the program, in bench mode over the built daemon's one socket, everything on
// tmpfs (/dev/shm) and reached on loopback: the seconds from its start to its first served share
// (the "pelkDrive share:" line), smbclient `put` and `get` of a 1 GiB random file (MiB/s), and
// 1,000 sequential 4 KiB saves through impacket, over one file and as new files of new bytes
// (create, write, close; p50 and p99 in ms, and the CPU each save cost the daemon and pelkos-smb).
// Each figure is the median of SMB_BENCH_RUNS runs (3); SMB_BENCH_MB sets the big file's size
// (1024). smbd's figures for the same clients on tmpfs are printed by bench_smb_adapter_backend.
// Goals, not gates.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_ticks.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/child_program.h"
#include "testing/loopback_port.h"
#include "testing/temp_dir.h"
#include "bench/smb/smb_client_runs.h"

namespace {

using namespace pelk;
using namespace pelk::smb::adapter::testing;
using namespace pelk::bench_smb;

// The save runs are checked against this count too, so a client that printed fewer times fails the
// benchmark and gives no percentile over part of a run.
constexpr int kSaves = 1000;
constexpr int kSmall = 4096;
constexpr const char* kShare = "pelkbench";
// It goes unquoted into shell command lines and after the % of smbclient's -U, so it has to stay
// free of spaces and shell characters.
constexpr const char* kPassword = "bench-password-of-the-bench";

// One run of pelkos-smb over the daemon, ready once it announced its share.
class Service {
 public:
  // Starts the program and polls its standard error file until the share line appears. It throws
  // nothing on failure: callers have to check failure() before they use the port, the pid or the
  // time.
  Service(const ServedDaemon& daemon, const pelk::testing::TempDir& work) : port_(pelk::testing::free_loopback_port()) {
    // The port is in the file name and in the awaited line, so a run on another port is not taken
    // for this one.
    err_ = work.join("smb-" + std::to_string(port_) + ".err");
    // Taken before the spawn, so creating the process counts towards the figure.
    const auto start = std::chrono::steady_clock::now();
    pid_ = pelk::testing::spawn_program(
        {PELKOS_SMB_PATH, daemon.fleet_socket(), std::to_string(port_)},
        {"PATH=/usr/bin:/bin", "HOME=" + work.path(), "TMPDIR=/dev/shm",
         std::string("PELK_BENCH_SMB_PASSWORD=") + kPassword, "PELK_SMB_SCRATCH=" + daemon.stage_dir() + "/smb"},
        work.path(), err_);
    const std::string ready = "pelkDrive share: localhost:" + std::to_string(port_) + "/";
    // 60,000 polls of at least 1 ms each give the program a minute or more. With no valid pid the
    // loop is skipped and the failure below is set.
    for (int i = 0; i < 60'000 && pid_ > 0; ++i) {
      auto said = platform::read_file(err_);
      if (said.ok() && said->find(ready) != std::string::npos) {
        ready_seconds_ = seconds_since(start);
        return;
      }
      // WNOHANG returns at once with 0 while the child runs, so a program that exits early ends
      // the wait instead of using up the minute.
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    failure_ = "pelkos-smb did not serve: " + platform::read_file(err_).value_or("");
  }
  // Waits for the exit after the signal, so the next run starts once this process is gone.
  ~Service() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& failure() const { return failure_; }
  double ready_seconds() const { return ready_seconds_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The smbclient command line for this run's port. The commands are wrapped in single quotes for
  // the shell, so they cannot contain one themselves.
  std::string client(const std::string& commands) const {
    return "smbclient //127.0.0.1/" + std::string(kShare) + " -p " + std::to_string(port_) + " -m SMB3 -U bench%" +
           kPassword + " -c '" + commands + "'";
  }

 private:
  int port_;
  std::string err_;
  // Stays at -1 until the spawn; the destructor's check matters because kill(-1) would signal
  // every process this user may signal.
  pid_t pid_ = -1;
  double ready_seconds_ = 0;
  std::string failure_;
};

// OnTmpfs is a base and not a member because bases are constructed first: TMPDIR is set before the
// daemon and the work folder choose their places. An empty failure means the daemon runs.
struct Bench : OnTmpfs {
  ServedDaemon daemon{PELKOS_DAEMON_PATH, ServedDaemon::Options{.one_socket = true, .real_disk = true}};
  pelk::testing::TempDir work{"service-bench"};
  std::string failure;
  Bench() {
    if (auto started = daemon.start(); !started.ok()) failure = "the daemon did not start: " + started.error();
  }
};

// Made on first use and shared by the benchmarks here. A failed start is not tried again, so each
// of them reports the same failure.
Bench& bench() {
  static Bench b;
  return b;
}

void BM_StartToFirstServedShare(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  std::vector<double> seconds;
  for (auto _ : state) {
    Service service(b.daemon, b.work);
    if (!service.failure().empty()) return state.SkipWithError(service.failure().c_str());
    seconds.push_back(service.ready_seconds());
    // Manual time leaves out stopping the process, which happens as the scope ends.
    state.SetIterationTime(service.ready_seconds());
  }
  std::printf("pelkos-smb start to first served share: %.3f s (median of %zu)\n", percentile(seconds, 0.5),
              seconds.size());
  state.counters["ready_s"] = percentile(seconds, 0.5);
}
// Of five runs the median is the third sorted value: index 0.5 * 4 = 2.
BENCHMARK(BM_StartToFirstServedShare)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One service handles all rounds. The put has to come before the get, which reads back the file
// just stored.
void BM_GetAndPutOneGiB(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  Service service(b.daemon, b.work);
  if (!service.failure().empty()) return state.SkipWithError(service.failure().c_str());
  const std::string big = b.work.join("big.bin");
  // Written once, before the timed rounds, from a fixed seed: each round sends the same bytes to
  // the same name.
  write_random_file(big, big_mib(), 11);
  const double mib = static_cast<double>(big_mib());
  std::vector<double> put, get;
  for (auto _ : state) {
    for (int r = 0; r < runs(); ++r) {
      std::string said;
      auto start = std::chrono::steady_clock::now();
      if (!shell(service.client("put " + big + " big.bin"), &said)) return state.SkipWithError(said.c_str());
      // The time covers the whole client run, its start and login included: 1024 MiB in 2 s gives
      // 512 MiB/s.
      put.push_back(mib / seconds_since(start));
      start = std::chrono::steady_clock::now();
      // The client writes to /dev/null, so no local file is part of the figure.
      if (!shell(service.client("get big.bin /dev/null"), &said)) return state.SkipWithError(said.c_str());
      get.push_back(mib / seconds_since(start));
    }
  }
  ::unlink(big.c_str());
  // With an even number of runs percentile takes the lower middle value: for four, 0.5 * 3 = 1.5
  // is cut to index 1, the second.
  std::printf("pelkos-smb smbclient put %llu MiB: %.1f MiB/s, get: %.1f MiB/s (median of %d)\n",
              static_cast<unsigned long long>(big_mib()), percentile(put, 0.5), percentile(get, 0.5), runs());
  state.counters["put_MiBps"] = percentile(put, 0.5);
  state.counters["get_MiBps"] = percentile(get, 0.5);
}
BENCHMARK(BM_GetAndPutOneGiB)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SmallSavesThroughImpacket(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  Service service(b.daemon, b.work);
  if (!service.failure().empty()) return state.SkipWithError(service.failure().c_str());
  // At 100 ticks a second a tick is 10 ms, which over 1,000 saves resolves to 0.01 ms per save.
  const double ms_per_tick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (auto _ : state) {
    for (const bool fresh : {false, true}) {
      const char* what = fresh ? "new files" : "over one file";
      std::string said;
      // Read right around the client's run, so the difference also holds what the two processes do
      // for its connection and in the background meanwhile.
      const long daemon_before = bench::process_ticks(b.daemon.pid());
      const long smb_before = bench::process_ticks(service.pid());
      std::vector<double> ms =
          impacket_saves(SAVES_SCRIPT, service.port(), kShare, "bench", kPassword, kSaves, kSmall, said, fresh);
      // The client's own CPU is its own process's, counted in neither.
      const double daemon_ms = static_cast<double>(bench::process_ticks(b.daemon.pid()) - daemon_before) * ms_per_tick;
      const double smb_ms = static_cast<double>(bench::process_ticks(service.pid()) - smb_before) * ms_per_tick;
      // A failed script gives an empty list, and its output in said becomes the error shown.
      if (ms.size() != kSaves) return state.SkipWithError(said.c_str());
      std::printf("pelkos-smb %d sequential 4 KiB saves, %s: p50 %.2f ms, p99 %.2f ms\n", kSaves, what,
                  percentile(ms, 0.5), percentile(ms, 0.99));
      std::printf("  CPU per save: pelkos-daemon %.2f ms, pelkos-smb %.2f ms, both %.2f ms\n", daemon_ms / kSaves,
                  smb_ms / kSaves, (daemon_ms + smb_ms) / kSaves);
      // The suffix keeps the second pass from overwriting the first one's counters.
      const std::string key = fresh ? "_new" : "_over";
      state.counters["p50_ms" + key] = percentile(ms, 0.5);
      state.counters["p99_ms" + key] = percentile(ms, 0.99);
      state.counters["cpu_ms_per_save" + key] = (daemon_ms + smb_ms) / kSaves;
    }
  }
}
// One iteration already makes both passes, 2,000 saves.
BENCHMARK(BM_SmallSavesThroughImpacket)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
