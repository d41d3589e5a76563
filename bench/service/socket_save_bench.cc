// Saves through the drive socket of a real pelkos-daemon, beside what the disk itself costs: 1,000
// sequential 64 KiB saves (operation 14 of a copy already written) beside writing and fsyncing
// the same files the way `dd conv=fsync` does (goal: at most 1.0 times), the same 1,000 saves by
// 16 concurrent savers (goal: at least 5 times faster than one after another), and 1 GiB saved
// beside `dd conv=fsync` of it (goal: at most 1.0 times). Each figure is measured twice: on a quiet
// file system, and while another process writes 2 GiB to the same file system. Then the daemon's
// memory after reads: a 1 GiB file read whole through operation 4 in 4 MiB and in 64 MiB requests,
// the daemon's resident memory idle, just after the reads and 10 s after them (goal: below 200 MB).
// Prints figures and ratios; goals, not gates.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "bench/service/plain_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/temp_dir.h"

#ifndef PELKOS_DAEMON_PATH
#error "PELKOS_DAEMON_PATH names the daemon under test"
#endif

namespace {

using namespace pelk;
using Clock = std::chrono::steady_clock;

// PELK_BENCH_SAVES lowers the count (for a trace of the sequential run), and PELK_BENCH_HOLD_MS
// pauses before and after that run, with the daemon's pid printed, so that a tracer can attach.
int env_int(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::atoi(v) : otherwise;
}
const int kSaves = env_int("PELK_BENCH_SAVES", 1000);
const int kHoldMs = env_int("PELK_BENCH_HOLD_MS", 0);
// PELK_BENCH_BUDGET_MB gives the daemon a cache budget; without it the daemon runs on its 64 MB
// floor, under which the 2,000 saves' older versions are evicted as the saves go on.
const int kBudgetMb = env_int("PELK_BENCH_BUDGET_MB", 0);
constexpr size_t kSmall = 64 * 1024;
constexpr int kSavers = 16;
constexpr uint64_t kBig = uint64_t{1} << 30;

struct Running {
  testing::TempDir home{"bench-socket-save"};
  std::string root = home.join("drives") + "/work";
  std::string stage = home.join("stage");
  platform::Places places = platform::Places::for_home(home.path());
  pid_t pid = -1;
  int budget_mb = kBudgetMb;
  std::string socket;
  std::vector<int64_t> items;
  std::vector<uint64_t> bases;

  ~Running() { stop(); }

  bool start() {
    if (!testing::bare_drive_key(root, 'b')) return false;
    std::vector<std::string> env = {"HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                    "PELKOS_DRIVES_DIR=" + home.join("drives"), "PELKOS_STAGE_DIRS=" + stage};
    if (budget_mb > 0) env.push_back("PELKOS_BUDGET_MB=" + std::to_string(budget_mb));
    pid = testing::spawn_program({PELKOS_DAEMON_PATH}, env, home.path(), home.join("daemon.err"));
    if (pid < 0) return false;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!testing::daemon_request(places.daemon_socket(), 15).ok()) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto id = platform::read_file(root + "/id");
    if (!id.ok()) return false;
    socket = places.drive_socket(*id);
    return true;
  }
  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// A daemon serving a drive with `items` empty files to save onto (with a cache budget of
// `budget_mb` MB when given).
std::unique_ptr<Running> serving(int items, int budget_mb = kBudgetMb) {
  auto r = std::make_unique<Running>();
  r->budget_mb = budget_mb;
  std::filesystem::create_directories(r->root);
  std::filesystem::create_directories(r->stage);
  (void)platform::replace_file(r->root + "/key", std::string(32, 'b'));
  if (!r->start()) return nullptr;  // the first start makes the index
  r->stop();
  {
    auto ix = index::Index::open(r->root + "/index.sqlite");
    if (!ix.ok()) return nullptr;
    for (int i = 0; i < items; ++i) {
      auto made = ix->install_map({index::Install::Path{"/f" + std::to_string(i)}}, 0, {});
      if (!made.ok()) return nullptr;
      r->items.push_back(made->id);
      r->bases.push_back(static_cast<uint64_t>(*ix->content_version(made->id)));
    }
  }
  if (!r->start()) return nullptr;
  return r;
}

// Operation 14 of the copy at `path` onto item i; answers false on any failure.
bool save(Running& r, size_t i, const std::string& path) {
  wire::Bytes body;
  wire::put_u64(body, static_cast<uint64_t>(r.items[i]));
  wire::put_u64(body, r.bases[i]);
  wire::put_text(body, path);
  auto reply = testing::daemon_request(r.socket, 14, body);
  if (!reply.ok() || reply->reply.kind != 0x80) {
    std::fprintf(stderr, "save of %s failed: %s\n", path.c_str(), reply.ok() ? reply->text().c_str() : reply.error().c_str());
    return false;
  }
  wire::Body b(reply->reply.body);
  (void)b.u64();
  (void)b.u64();
  r.bases[i] = *b.u64();
  return true;
}

// Another process writing 2 GiB to the same file system while it lives.
struct BusyWriter {
  pid_t pid = -1;
  std::string path;
  explicit BusyWriter(bool on, const std::string& folder) {
    if (!on) return;
    path = folder + "/busy.bin";
    pid = testing::spawn_program({"/bin/dd", "if=/dev/zero", "of=" + path, "bs=1M", "count=2048"}, {}, folder);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its dirty pages pile up first
  }
  ~BusyWriter() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (!path.empty()) ::unlink(path.c_str());
  }
};

void report(const std::string& what, double figure, const char* unit, const std::string& beside) {
  std::printf("%-64s %10.3f %s   %s\n", what.c_str(), figure, unit, beside.c_str());
  std::fflush(stdout);
}

std::string ratio(double ours, double theirs, const char* goal) {
  char text[160];
  std::snprintf(text, sizeof text, "(%.2fx of it; goal %s)", ours / theirs, goal);
  return text;
}

const char* label(bool busy) { return busy ? " [2 GiB written beside]" : ""; }

void small_saves(benchmark::State& state, bool busy) {
  auto r = serving(kSavers);
  if (!r) return state.SkipWithError("the daemon did not serve the drive");
  std::vector<std::string> copies;
  // Fresh bytes for every save of both runs, so that no save finds its block kept already.
  for (int i = 0; i < 2 * kSaves; ++i) {
    copies.push_back(r->stage + "/s" + std::to_string(i));
    if (!bench::write_plain(copies.back(), bench::noise(kSmall, static_cast<uint64_t>(i) + (busy ? 7000 : 0)), false)) {
      return state.SkipWithError("cannot write the copies");
    }
  }
  const std::string dd_dir = r->home.join("dd");
  std::filesystem::create_directories(dd_dir);
  double dd = 0, sequential = 0, concurrent = 0;
  auto hold = [&] {
    if (kHoldMs <= 0) return;
    std::printf("daemon pid %d\n", static_cast<int>(r->pid));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
  };
  {
    BusyWriter other(busy, r->home.path());
    platform::Stopwatch took;
    for (int i = 0; i < kSaves; ++i) {
      const std::string plain = dd_dir + "/d" + std::to_string(i);
      if (!bench::write_plain(plain, bench::noise(kSmall, static_cast<uint64_t>(i)), true)) {
        return state.SkipWithError("dd-style write failed");
      }
    }
    dd = took.seconds();
  }
  {
    BusyWriter other(busy, r->home.path());
    hold();
    platform::Stopwatch took;
    for (int i = 0; i < kSaves; ++i) {
      if (!save(*r, 0, copies[static_cast<size_t>(i)])) return state.SkipWithError("a save failed");
    }
    sequential = took.seconds();
    hold();
  }
  {
    BusyWriter other(busy, r->home.path());
    std::atomic<bool> failed{false};
    platform::Stopwatch took;
    std::vector<std::thread> savers;
    for (int t = 0; t < kSavers; ++t) {
      savers.emplace_back([&, t] {
        for (int i = kSaves + t; i < 2 * kSaves; i += kSavers) {
          if (!save(*r, static_cast<size_t>(t), copies[static_cast<size_t>(i)])) failed = true;
        }
      });
    }
    for (std::thread& s : savers) s.join();
    if (failed) return state.SkipWithError("a concurrent save failed");
    concurrent = took.seconds();
  }
  const std::string tag = label(busy);
  report("1,000 x 64 KiB written and fsynced one by one (dd conv=fsync)" + tag, dd, "s", "");
  report("1,000 x 64 KiB saves through the socket, sequential" + tag, sequential, "s", ratio(sequential, dd, "<= 1.0x"));
  report("1,000 x 64 KiB saves through the socket, 16 savers" + tag, concurrent, "s",
         ratio(concurrent, sequential, "<= 0.2x of sequential"));
  report("  per sequential save" + tag, sequential / kSaves * 1000, "ms", "");
}

void BM_SmallSaves(benchmark::State& state) {
  for (auto _ : state) small_saves(state, false);
}
BENCHMARK(BM_SmallSaves)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SmallSavesBesideAWriter(benchmark::State& state) {
  for (auto _ : state) small_saves(state, true);
}
BENCHMARK(BM_SmallSavesBesideAWriter)->Iterations(1)->Unit(benchmark::kSecond);

void big_save(benchmark::State& state, bool busy) {
  auto r = serving(1);
  if (!r) return state.SkipWithError("the daemon did not serve the drive");
  const std::string copy = r->stage + "/big";
  {
    auto fd = platform::open_file(copy, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (uint64_t at = 0; at < kBig; at += 64 << 20) {
      auto slab = bench::noise(64 << 20, at + 1);
      if (!fd.ok() || !platform::write_all(fd->get(), slab, copy).ok()) return state.SkipWithError("no copy");
    }
    (void)::fsync(fd->get());
  }
  double dd = 0, ours = 0;
  {
    BusyWriter other(busy, r->home.path());
    const std::string out = r->home.join("dd-big");
    platform::Stopwatch took;
    auto fd = platform::open_file(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (uint64_t at = 0; at < kBig; at += 64 << 20) {
      auto slab = bench::noise(64 << 20, at + 1);
      if (!fd.ok() || !platform::write_all(fd->get(), slab, out).ok()) return state.SkipWithError("dd failed");
    }
    (void)::fsync(fd->get());
    dd = took.seconds();
    ::unlink(out.c_str());
  }
  {
    BusyWriter other(busy, r->home.path());
    platform::Stopwatch took;
    if (!save(*r, 0, copy)) return state.SkipWithError("the save failed");
    ours = took.seconds();
  }
  const std::string tag = label(busy);
  report("1 GiB written and fsynced (dd conv=fsync)" + tag, dd, "s", "");
  report("1 GiB saved through the socket" + tag, ours, "s", ratio(ours, dd, "<= 1.0x"));
}

void BM_GibibyteSave(benchmark::State& state) {
  for (auto _ : state) big_save(state, false);
}
BENCHMARK(BM_GibibyteSave)->Iterations(1)->Unit(benchmark::kSecond);

void BM_GibibyteSaveBesideAWriter(benchmark::State& state) {
  for (auto _ : state) big_save(state, true);
}
BENCHMARK(BM_GibibyteSaveBesideAWriter)->Iterations(1)->Unit(benchmark::kSecond);

// The daemon's resident memory in MB (VmRSS), 0 when it cannot be read.
double resident_mb(pid_t pid) {
  auto status = platform::read_file("/proc/" + std::to_string(pid) + "/status");
  if (!status.ok()) return 0;
  const size_t at = status->find("VmRSS:");
  if (at == std::string::npos) return 0;
  return std::strtod(status->c_str() + at + 6, nullptr) / 1024.0;
}

// Operation 4 of `length` bytes at `offset` of item i; the bytes answered, or -1 on a failure.
int64_t read_range(Running& r, size_t i, uint64_t offset, uint64_t length) {
  wire::Bytes body;
  wire::put_u64(body, static_cast<uint64_t>(r.items[i]));
  wire::put_u64(body, offset);
  wire::put_u64(body, length);
  auto reply = testing::daemon_request(r.socket, 4, body);
  if (!reply.ok() || reply->reply.kind != 0x80) {
    std::fprintf(stderr, "read at %llu failed: %s\n", static_cast<unsigned long long>(offset),
                 reply.ok() ? reply->text().c_str() : reply.error().c_str());
    return -1;
  }
  return static_cast<int64_t>(reply->reply.body.size());
}

void BM_MemoryAfterReads(benchmark::State& state) {
  for (auto _ : state) {
    // The budget the product runs with, so the hot set may hold the whole file (2 GiB at most).
    auto r = serving(1, 8192);
    if (!r) return state.SkipWithError("the daemon did not serve the drive");
    const std::string copy = r->stage + "/big";
    {
      auto fd = platform::open_file(copy, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      for (uint64_t at = 0; at < kBig; at += 64 << 20) {
        auto slab = bench::noise(64 << 20, at + 3);
        if (!fd.ok() || !platform::write_all(fd->get(), slab, copy).ok()) return state.SkipWithError("no copy");
      }
    }
    if (!save(*r, 0, copy)) return state.SkipWithError("the save failed");
    ::unlink(copy.c_str());
    std::this_thread::sleep_for(std::chrono::seconds(10));  // the save's own memory settles first
    for (uint64_t request : {uint64_t{4} << 20, uint64_t{64} << 20}) {
      const double idle = resident_mb(r->pid);
      platform::Stopwatch took;
      for (uint64_t at = 0; at < kBig; at += request) {
        if (read_range(*r, 0, at, request) != static_cast<int64_t>(request)) return state.SkipWithError("a read failed");
      }
      const double seconds = took.seconds();
      const double after = resident_mb(r->pid);
      std::this_thread::sleep_for(std::chrono::seconds(10));
      const double later = resident_mb(r->pid);
      const std::string what = "1 GiB read through op 4 in " + std::to_string(request >> 20) + " MiB requests";
      report(what, static_cast<double>(kBig >> 20) / seconds, "MB/s", "");
      char memory[200];
      std::snprintf(memory, sizeof memory, "(idle %.0f MB, just after %.0f MB; goal below 200 MB)", idle, after);
      report("  resident 10 s after them", later, "MB", memory);
      std::this_thread::sleep_for(std::chrono::seconds(5));  // the shelf of large buffers empties
    }
  }
}
BENCHMARK(BM_MemoryAfterReads)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
