// The landing of large saves on the built daemon over a temporary home:
//  - from make_safe to landed for a 1 GiB save, once with its whole prefix pre-staged while it was
//    "written" (the commit then reuses the staged blocks and reads only the rest) and once without
//    (the commit reads the whole file);
//  - from the daemon's return to the landing of a save that was waiting for it (its first retry
//    wait is 1 s, so the figure is bounded by where that wait stood).
// The goal is that a pre-staged save lands in a fraction of the whole commit's time, and that a
// waiting save lands within its retry wait of the daemon's return. Figures are printed, not
// checked.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/thread_pool.hpp>

#include "platform/clock.h"
#include "platform/files.h"
#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "smb/adapter/staging/pre_stage.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"

namespace {

using namespace pelk;
using namespace pelk::smb::adapter;
using pelk::testing::LinkRunner;
using smb::adapter::testing::ServedDaemon;

constexpr uint64_t kMiB = 1ULL << 20;
constexpr uint64_t kGiB = 1ULL << 30;

// One daemon and one share's parts over it for the whole program.
struct Served {
  ServedDaemon daemon{PELKOS_DAEMON_PATH, ServedDaemon::Options{.real_disk = true}};
  std::shared_ptr<ScratchPool> pool;
  std::shared_ptr<Daemon> link;
  asio::thread_pool runtime{2};
  SaveParts parts;
  LinkRunner runner;
  bool ready = false;

  Served() {
    if (!daemon.start().ok()) return;
    const std::string& drive = daemon.drive_id();
    const std::string folder = daemon.stage_dir() + "/" + drive.substr(drive.size() - 8);
    if (::mkdir(folder.c_str(), 0700) != 0) return;
    auto cell = std::make_shared<smb::SetOnce<std::string>>();
    cell->set(drive);
    pool = std::make_shared<ScratchPool>(folder, cell);
    link = Daemon::make({daemon.drive_socket(), "bench", nullptr, nullptr});
    parts = SaveParts{pool, link, Opens::make(daemon.drive_socket(), std::nullopt), nullptr, runtime.get_executor()};
    ready = true;
  }
  ~Served() {
    runtime.stop();
    runtime.join();
  }

  // A new file on the drive and a scratch copy of `size` bytes that repeat nowhere, owed onto it.
  std::unique_ptr<Scratch> copy(const std::string& name, uint64_t size, uint64_t seed) {
    auto id = runner.run(link->create(0, false, name));
    if (!id) return nullptr;
    auto item = runner.run(link->metadata(*id));
    auto made = pool->create(0, name);
    if (!item || !made) return nullptr;
    std::unique_ptr<Scratch> scratch = std::move(made).value();
    std::vector<uint64_t> words(8 * kMiB / 8);
    uint64_t state = seed * 0x9e3779b97f4a7c15ULL;
    for (uint64_t done = 0; done < size;) {
      for (uint64_t& w : words) {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        w = z ^ (z >> 31);
      }
      const uint64_t n = std::min<uint64_t>(size - done, words.size() * 8);
      if (!platform::write_all(scratch->file().get(), std::span(reinterpret_cast<const uint8_t*>(words.data()), n),
                               scratch->path())) {
        return nullptr;
      }
      done += n;
    }
    scratch->file_id = *id;
    scratch->base_version = item->version;
    scratch->set_dirty(true);
    {
      auto stager = scratch->stager()->lock();
      stager->usable = true;
      stager->written = size;
    }
    return scratch;
  }

  // Pre-stages the copy's prefix as the write path would have while it was written.
  bool pre_stage(Scratch& scratch) {
    std::optional<Stager::Range> first = scratch.stager()->lock()->next_range();
    if (!first) return false;
    auto task = maybe_stage(runtime.get_executor(), scratch.path(), link, scratch.stager(), *first);
    runner.run([](std::shared_ptr<PreStaging> t) -> asio::awaitable<void> { co_await t->ended(); }(task));
    return scratch.stager()->lock()->staged_end > 0;
  }
};

Served& served() {
  static Served s;
  return s;
}

void BM_OneGiBFromMakeSafeToLanded(benchmark::State& state) {
  Served& s = served();
  if (!s.ready) return state.SkipWithError("the daemon did not serve");
  const bool pre_staged = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto scratch = s.copy(pre_staged ? "staged.bin" : "whole.bin", kGiB, pre_staged ? 1 : 2);
    if (!scratch) return state.SkipWithError("the copy could not be made");
    double staging = 0;
    if (pre_staged) {
      platform::Stopwatch watch;
      if (!s.pre_stage(*scratch)) return state.SkipWithError("pre-staging staged nothing");
      staging = watch.seconds();
    }
    const uint64_t staged = scratch->stager()->lock()->staged_end;
    state.ResumeTiming();
    platform::Stopwatch watch;
    if (!make_safe(*scratch, true)) return state.SkipWithError("make_safe failed");
    auto landing = start_landing(s.parts, std::move(scratch), std::nullopt);
    const std::optional<uint64_t> landed = s.runner.run(landing->over());
    const double seconds = watch.seconds();
    if (!landed) return state.SkipWithError("the save did not land");
    state.counters["seconds"] = seconds;
    if (pre_staged) {
      std::printf("1 GiB from make_safe to landed, %llu MiB pre-staged beforehand (in %.2f s): %.2f s\n",
                  static_cast<unsigned long long>(staged / kMiB), staging, seconds);
    } else {
      std::printf("1 GiB from make_safe to landed, nothing pre-staged: %.2f s\n", seconds);
    }
  }
}

void BM_DaemonReturnToLanded(benchmark::State& state) {
  Served& s = served();
  if (!s.ready) return state.SkipWithError("the daemon did not serve");
  for (auto _ : state) {
    auto scratch = s.copy("returned.bin", 8 * kMiB, 3);
    if (!scratch || !make_safe(*scratch, true)) return state.SkipWithError("the copy could not be made safe");
    s.daemon.kill();
    double waited = 0, landed_after = 0;
    std::optional<uint64_t> landed;
    {
      pelk::testing::StderrCapture err;
      auto landing = start_landing(s.parts, std::move(scratch), std::nullopt);
      while (err.count("and it is tried again in 1 s") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      platform::Stopwatch since_wait;
      if (!s.daemon.start().ok()) return state.SkipWithError("the daemon did not come back");
      waited = since_wait.seconds();
      platform::Stopwatch since_return;
      landed = s.runner.run(landing->over());
      landed_after = since_return.seconds();
    }
    if (!landed) return state.SkipWithError("the save did not land");
    state.counters["seconds"] = landed_after;
    std::printf("8 MiB save waiting 1 s: the daemon was back %.3f s into the wait; landed %.3f s after it was back\n",
                waited, landed_after);
  }
}

BENCHMARK(BM_OneGiBFromMakeSafeToLanded)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DaemonReturnToLanded)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
