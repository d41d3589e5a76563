// Saves through the adapter's file handles on the built daemon over a temporary home, with the
// harness playing the server core: 1,000 sequential 4 KiB saves (open, write, CLOSE), each
// committed while CLOSE waits, beside the daemon's own figure for the same commit (operation 14
// straight to its socket); a 1 GiB write and its CLOSE (to the answer, then to the save landed in
// the background); and the first write to a 1 GiB file, which fills the scratch copy from the
// drive. Prints p50 and p99, or the seconds and MB/s; goals, not gates.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "smb/adapter/file/file_harness.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/daemon_client.h"

namespace {

using namespace pelk;
using smb::adapter::File;
using smb::adapter::FileHarness;
using smb::adapter::OpenAs;
using smb::adapter::testing::ServedDaemon;

// The two latency benches take this many samples per iteration, enough that with 1,000 the p99
// figure still has ten slower samples above it.
constexpr int kSaves = 1000;
constexpr uint64_t kSmall = 4096;
constexpr uint64_t kMiB = 1'048'576;
constexpr uint64_t kGiB = 1024 * kMiB;
// Divides kGiB evenly, so the write loop makes 128 writes and ends exactly at 1 GiB.
constexpr uint64_t kPiece = 8 * kMiB;

// One daemon for the whole program, and a harness over it.
struct Served {
  // Declared before the harness, so it is destroyed after it: the harness never outlives the
  // daemon it talks to.
  ServedDaemon daemon{PELKOS_DAEMON_PATH, ServedDaemon::Options{.real_disk = true}};
  std::unique_ptr<FileHarness> harness;
  // Zero means no such file yet, and the fill bench refuses to run on it.
  uint64_t gib_file = 0;  // the 1 GiB file, once the write bench has saved it
  Served() {
    // A constructor cannot return an error, so a daemon or harness that fails to start leaves
    // `harness` null, and every bench tests that pointer before doing anything else.
    if (!daemon.start().ok()) return;
    smb::adapter::HarnessSetup setup;
    setup.drive_socket = daemon.drive_socket();
    setup.stage_root = daemon.stage_dir();
    setup.drive_id = daemon.drive_id();
    auto made = FileHarness::start(std::move(setup));
    if (made.ok()) harness = std::move(made).value();
  }
};

// Built on the first call, which each bench makes ahead of its timing loop, so starting the daemon
// is not part of a measured figure. Later benches get the same daemon, with the files earlier ones
// left on it.
Served& served() {
  static Served s;
  return s;
}

// Sorts the caller's vector in place, so the samples lose their time order. The index is rounded
// down: with 1,000 samples, 0.5 gives 499 and 0.99 gives 989. There must be at least one sample,
// because `size() - 1` wraps round on an empty vector.
double percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void report(benchmark::State& state, const char* what, std::vector<double>& ms) {
  const double p50 = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  std::printf("%s: p50 %.3f ms, p99 %.3f ms over %zu saves\n", what, p50, p99, ms.size());
}

// Decimal megabytes, not MiB: 1 GiB in 2,000 ms is 1,073.7 MB over 2 s, about 537 MB/s. A time of
// zero gives 0 instead of a division by zero.
double mb_per_s(uint64_t bytes, double ms) { return ms > 0 ? static_cast<double>(bytes) / 1e6 / (ms / 1e3) : 0; }

void BM_SmallSavesThroughHandles(benchmark::State& state) {
  Served& s = served();
  if (!s.harness) return state.SkipWithError("the daemon did not serve");
  FileHarness& h = *s.harness;
  auto made = h.create(0, "small.bin");
  if (!made.ok()) return state.SkipWithError("could not create the file");
  // Read before the handle is moved into close; the saves below reopen the file by this id.
  const uint64_t id = *(*made)->identity();
  if (!h.close(std::move(made).value()).ok()) return state.SkipWithError("the first CLOSE failed");
  const smb::adapter::Bytes bytes(kSmall, 0x5a);
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kSaves; ++i) {
      // Covers open, write and CLOSE together, and the sample is stored after all three succeed.
      platform::Stopwatch watch;
      auto opened = h.open(id, OpenAs::Truncate);
      if (!opened.ok()) return state.SkipWithError("an open failed");
      if (!h.write(**opened, 0, bytes).ok()) return state.SkipWithError("a write failed");
      if (!h.close(std::move(opened).value()).ok()) return state.SkipWithError("a CLOSE failed");
      ms.push_back(watch.millis());
    }
  }
  report(state, "4 KiB save through a handle (open, write, CLOSE)", ms);
}

// The baseline for the bench through handles: the staged copy is written once, and the same path
// is then committed again and again, so the samples hold the commit request alone and no file
// writing.
void BM_SmallCommitsStraightToTheDaemon(benchmark::State& state) {
  Served& s = served();
  if (!s.harness) return state.SkipWithError("the daemon did not serve");
  const std::string socket = s.daemon.drive_socket();
  wire::Bytes create;
  wire::put_u64(create, 0);
  wire::put_u8(create, 0);
  wire::put_text(create, "straight.bin");
  auto made = testing::daemon_request(socket, 11, create);
  if (!made.ok() || made->reply.kind != wire::kSuccess) return state.SkipWithError("could not create the file");
  const uint64_t id = wire::Body(made->reply.body).u64().value_or(0);
  const std::string staged = s.daemon.stage_dir() + "/straight.bin";
  {
    auto fd = platform::open_file(staged, O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (!fd.ok() || !platform::write_all(fd->get(), std::string(kSmall, 'z'), staged).ok()) {
      return state.SkipWithError("could not write the staged copy");
    }
  }
  // Each commit names the version it builds on. A new file starts from 0, and every later round
  // sends the value the previous reply returned, so the commits form a chain and must run one
  // after another.
  uint64_t base = 0;
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kSaves; ++i) {
      wire::Bytes body;
      wire::put_u64(body, id);
      wire::put_u64(body, base);
      wire::put_text(body, staged);
      wire::put_u64(body, 0);
      wire::put_u8(body, 0);
      wire::put_u8(body, 0x07);
      wire::put_text(body, "bench, 2025-01-01 10.00.00");
      // Started once the body is built, so encoding the request is not counted.
      platform::Stopwatch watch;
      auto committed = testing::daemon_request(socket, 14, body);
      ms.push_back(watch.millis());
      // The reply is read as three 8-byte numbers, hence at least 24 bytes; the third is the next
      // base.
      if (!committed.ok() || committed->reply.kind != wire::kSuccess || committed->reply.body.size() < 24) {
        return state.SkipWithError("a commit failed");
      }
      wire::Body reply(committed->reply.body);
      (void)reply.u64();
      (void)reply.u64();
      base = reply.u64().value_or(0);
    }
  }
  report(state, "4 KiB commit straight to the daemon (op 14)", ms);
}

void BM_GiBWriteAndClose(benchmark::State& state) {
  Served& s = served();
  if (!s.harness) return state.SkipWithError("the daemon did not serve");
  FileHarness& h = *s.harness;
  const smb::adapter::Bytes piece(kPiece, 0x33);
  for (auto _ : state) {
    auto made = h.create(0, "gib.bin");
    if (!made.ok()) return state.SkipWithError("could not create the file");
    std::unique_ptr<File> file = std::move(made).value();
    // Taken now because the handle is given away at CLOSE, while the wait for the landing still
    // needs the id.
    const uint64_t id = *file->identity();
    platform::Stopwatch writing;
    for (uint64_t at = 0; at < kGiB; at += kPiece) {
      // Each piece differs, so the drive stores 1 GiB rather than one block many times.
      smb::adapter::Bytes bytes = piece;
      for (uint64_t i = 0; i < kPiece; i += 4096) bytes[i] = static_cast<uint8_t>(at / kPiece + i);
      if (!h.write(*file, at, bytes).ok()) return state.SkipWithError("a write failed");
    }
    const double wrote = writing.millis();
    // Read twice without a restart, so `landed` counts from the start of the CLOSE and includes
    // `answered`.
    platform::Stopwatch closing;
    if (!h.close(std::move(file)).ok()) return state.SkipWithError("the CLOSE failed");
    const double answered = closing.millis();
    h.await_landed(id);
    const double landed = closing.millis();
    // Set after the landing, so the fill bench never opens a file whose save is still under way.
    s.gib_file = id;
    state.counters["close_answer_ms"] = answered;
    state.counters["landed_ms"] = landed;
    std::printf("1 GiB through a handle: written in %.1f s (%.0f MB/s); CLOSE answered in %.1f ms; landed %.1f s "
                "after the CLOSE (%.0f MB/s)\n",
                wrote / 1e3, mb_per_s(kGiB, wrote), answered, landed / 1e3, mb_per_s(kGiB, landed));
  }
}

// Depends on the bench above having run in the same process; if it was filtered out or failed,
// this one stops with an error.
void BM_GiBFillFromTheDrive(benchmark::State& state) {
  Served& s = served();
  if (!s.harness || s.gib_file == 0) return state.SkipWithError("no 1 GiB file on the drive");
  FileHarness& h = *s.harness;
  for (auto _ : state) {
    auto opened = h.open(s.gib_file, OpenAs::Write);
    if (!opened.ok()) return state.SkipWithError("the open failed");
    // Started after the open, since the first write is what brings the old contents over. The
    // write is 4 KiB, but the rate is worked out over the whole 1 GiB that is copied.
    platform::Stopwatch filling;
    if (!h.write(**opened, 0, smb::adapter::Bytes(kSmall, 1)).ok()) return state.SkipWithError("the write failed");
    // Read before the truncate and drop, which keeps discarding the handle out of the figure.
    const double ms = filling.millis();
    // Not saved: the handle goes as a discarded open, its copy parked.
    (void)h.truncate(**opened, 0);
    h.drop(std::move(opened).value());
    state.counters["fill_ms"] = ms;
    std::printf("first write to a 1 GiB file (the copy filled from the drive): %.1f s (%.0f MB/s)\n", ms / 1e3,
                mb_per_s(kGiB, ms));
  }
}

// One iteration is enough here, as the body loops over kSaves itself and takes its own times.
BENCHMARK(BM_SmallCommitsStraightToTheDaemon)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallSavesThroughHandles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiBWriteAndClose)->Iterations(1)->Unit(benchmark::kMillisecond);
// Benchmarks run in the order they are registered, so this must stay after BM_GiBWriteAndClose,
// which provides its file.
BENCHMARK(BM_GiBFillFromTheDrive)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
