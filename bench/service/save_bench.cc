// The save path of a drive opened as the daemon opens it, on 1 GiB files on this machine's disk:
// operation 20 staging the whole file (goal 300 MB/s), operation 14 committing a whole file with
// no session (goal 250 MB/s), and operation 14 committing a file its session had staged whole
// (goal under 1 s). Prints each figure beside its goal; goals, not gates.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/drives/open/open_drive.h"
#include "daemon/service/write/save/commit_op.h"
#include "daemon/service/write/save/stage_op.h"
#include "daemon/service/serve/wire/connection_handler.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;

// Keep this a multiple of the 1 MiB piece that generated writes: any other size would leave the
// file longer than the length sent by stage_body.
constexpr uint64_t kSize = uint64_t{1} << 30;

// Members are destroyed in reverse order, so this reference to the daemon is dropped before the
// two folders it works in are removed.
struct Drive {
  testing::TempDir root{"bench-save"};
  testing::TempDir stage{"bench-stage"};
  std::shared_ptr<service::Daemon> daemon;
  int64_t item = 0;
  // The content version of the item as read at opening. No commit here moves it forward, so
  // commit_body suits the first commit on a drive.
  uint64_t base = 0;
};

std::unique_ptr<Drive> open_one() {
  auto d = std::make_unique<Drive>();
  (void)platform::replace_file(d->root.join("key"), std::string(32, '\x07'));
  service::CredentialSource source;
  // Names the folder in which generated puts the file to be saved.
  source.settings = env::Settings::from_pairs({{"PELKOS_STAGE_DIRS", d->stage.path()}});
  auto opened = service::open_drive({"Bench", d->root.path(), 4ull << 30, 256ull << 20, 2, {}}, source);
  if (!opened.ok()) {
    std::fprintf(stderr, "cannot open the drive: %s\n", opened.error().c_str());
    return nullptr;
  }
  d->daemon = std::move(opened).value();
  // Held to the end of the function, so the install and the version read are one step to anyone
  // else who takes this mutex.
  std::lock_guard hold(d->daemon->cache->mu);
  // An empty file gives operation 14 an item to save onto.
  auto made = d->daemon->cache->index.install_map({index::Install::Path{"/big.bin"}}, 0, {});
  d->item = made.ok() ? made->id : 0;
  auto v = d->daemon->cache->index.content_version(d->item);
  d->base = v.ok() ? static_cast<uint64_t>(*v) : 0;
  return d;
}

// Writes the same bytes on each call, which is harmless because each run opens a drive in new
// folders. The flush before returning keeps the cost of writing the source out of the timed part.
std::string generated(const Drive& d) {
  const std::string path = d.stage.join("big.bin");
  auto fd = platform::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // 131,072 words of 8 bytes make 1 MiB, so the loop runs 1,024 times and ends exactly at kSize.
  std::vector<uint64_t> piece(1 << 17);
  // The state must not be zero, since shifts and xors would keep it there. It carries over from
  // piece to piece.
  uint64_t x = 88172645463325252ull;
  for (uint64_t at = 0; at < kSize; at += piece.size() * 8) {
    for (uint64_t& w : piece) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    (void)platform::write_all(fd->get(), std::span<const uint8_t>(reinterpret_cast<uint8_t*>(piece.data()),
                                                                   piece.size() * 8), path);
  }
  (void)platform::full_flush(fd->get(), path);
  return path;
}

// Runs the handler directly on this thread, so the figures hold no socket or framing cost. The
// request points at a local progress writer, which is valid only until the handler returns.
wire::OpResult call(service::Daemon& d, wire::OpResult (*handler)(service::Daemon&, const wire::Request&),
                    const wire::Bytes& body) {
  wire::ProgressWriter writer = [](uint64_t, uint8_t) { return true; };
  wire::Request r;
  r.body = body;
  r.progress = &writer;
  return handler(d, r);
}

wire::Bytes stage_body(uint64_t id, const std::string& path) {
  wire::Bytes b;
  wire::put_u64(b, id);
  wire::put_u64(b, 0);
  wire::put_u64(b, kSize);
  wire::put_text(b, path);
  return b;
}

// The order of the puts is the body's layout. Without a session the body ends after the path.
wire::Bytes commit_body(const Drive& d, const std::string& path, std::optional<uint64_t> session) {
  wire::Bytes b;
  wire::put_u64(b, static_cast<uint64_t>(d.item));
  wire::put_u64(b, d.base);
  wire::put_text(b, path);
  if (session) {
    wire::put_u64(b, *session);
    wire::put_u8(b, 1);
  }
  return b;
}

void report(const char* what, double figure, const char* unit, const char* goal) {
  std::printf("%-52s %10.1f %s   (goal %s)\n", what, figure, unit, goal);
  std::fflush(stdout);
}

// Marks the run as skipped with the handler's error text; the caller must still return on false.
bool ok(benchmark::State& state, const wire::OpResult& r) {
  if (r.ok()) return true;
  state.SkipWithError(wire::text_of(r.error()).c_str());
  return false;
}

void BM_StageGibibyte(benchmark::State& state) {
  for (auto _ : state) {
    auto d = open_one();
    if (!d) return state.SkipWithError("no drive");
    const std::string path = generated(*d);
    // Started after the drive is open and the file is flushed, so the printed rate covers staging
    // alone, while the framework's own time includes that setup.
    platform::Stopwatch took;
    if (!ok(state, call(*d->daemon, service::stage, stage_body(1, path)))) return;
    const double s = took.seconds();
    // The rate is in decimal megabytes: 1 GiB is about 1,073.7 MB, so the goal is met at about 3.6
    // s or less.
    report("operation 20 of 1 GiB from local disk", static_cast<double>(kSize) / 1e6 / s, "MB/s", ">= 300 MB/s");
  }
}
BENCHMARK(BM_StageGibibyte)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CommitWholeGibibyte(benchmark::State& state) {
  for (auto _ : state) {
    auto d = open_one();
    if (!d) return state.SkipWithError("no drive");
    const std::string path = generated(*d);
    platform::Stopwatch took;
    if (!ok(state, call(*d->daemon, service::commit_to_reporting, commit_body(*d, path, std::nullopt)))) return;
    const double s = took.seconds();
    report("whole-file operation 14 of 1 GiB", static_cast<double>(kSize) / 1e6 / s, "MB/s", ">= 250 MB/s");
  }
}
BENCHMARK(BM_CommitWholeGibibyte)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CommitAfterStaging(benchmark::State& state) {
  for (auto _ : state) {
    auto d = open_one();
    if (!d) return state.SkipWithError("no drive");
    const std::string path = generated(*d);
    // Staged before the stopwatch starts, under session 2, the number the commit must name to find
    // this work.
    if (!ok(state, call(*d->daemon, service::stage, stage_body(2, path)))) return;
    platform::Stopwatch took;
    if (!ok(state, call(*d->daemon, service::commit_to_reporting, commit_body(*d, path, 2)))) return;
    report("operation 14 of 1 GiB after complete staging", took.seconds(), "s", "< 1 s");
  }
}
BENCHMARK(BM_CommitAfterStaging)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
