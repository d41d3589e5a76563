// The upload worker against a real S3-compatible store on loopback (moto_server), its rounds run
// back to back: the worker's sleeps are counted, not slept, so the figures are the work itself.
//   BM_UploadWorkerSustained: 256 MiB of dirty blocks shipped by rounds; MB/s (goal: 100 or more).
//   It stops once nothing is owed, so the figure is the shipping alone.
//   BM_CommitToPublished64MiB: a 64 MiB file committed through the cache, then rounds until its
//   blocks are stored and its manifest published; the seconds of work and the seconds the worker
//   would have slept between its rounds.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/peak_rss.h"
#include "bench/upload_pass.h"
#include "daemon/core/cache/cache.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/write/upload/upload_worker.h"
#include "platform/clock.h"
#include "testing/dirty_drive.h"
#include "testing/log_capture.h"
#include "testing/moto.h"

namespace {

using namespace pelk;
using service::upload::Instant;

struct Scene {
  std::unique_ptr<testing::MotoServer> moto;
  std::shared_ptr<service::Daemon> drive;
  std::chrono::nanoseconds clock{std::chrono::hours(1)};
  std::chrono::nanoseconds slept{0};
  service::Handover handover;

  bool start(const testing::DirtyDrive& d, std::string* why) {
    moto = testing::MotoServer::start(why);
    if (!moto || !moto->create_bucket("drive", why)) return false;
    drive = std::make_shared<service::Daemon>();
    drive->root = d.root();
    drive->id = "bench";
    drive->label = "bench";
    drive->key = d.key();
    drive->reach = reach::Reach::configured();
    const std::string endpoint = "127.0.0.1:" + std::to_string(moto->port());
    drive->live = lease::LiveR2::fixed(s3::R2(endpoint, "drive", "AKIDTEST", "SECRETTEST"));
    auto cache = cache::Cache::open(d.root(), uint64_t{1} << 36, d.key());
    if (!cache.ok()) {
      *why = cache.error().text();
      return false;
    }
    drive->cache = std::shared_ptr<cache::Cache>(std::move(cache).value());
    return true;
  }

  service::upload::UploadWorker worker() {
    service::upload::WorkerEnv env;
    env.now = [this] { return Instant(clock); };
    env.sleep = [this](std::chrono::nanoseconds d) {
      clock += d;
      slept += d;
    };
    env.yield_setting = "0";
    env.handover = &handover;
    return service::upload::UploadWorker::start(drive, drive->live, env);
  }
};

bool shipped(index::Index& ix) {
  auto dirty = ix.dirty_objects(1);
  return dirty.ok() && dirty->empty();
}

bool settled(index::Index& ix) {
  auto dirty = ix.dirty_objects(1);
  auto owed = ix.manifests_owed_count();
  return dirty.ok() && dirty->empty() && owed.ok() && *owed == 0;
}

void BM_UploadWorkerSustained(benchmark::State& state) {
  testing::StderrCapture quiet;
  testing::DirtyDrive d("upload-worker-bench");
  constexpr uint64_t kTotal = uint64_t{256} << 20;
  bench::fill_dirty(d, kTotal);
  // Shipping alone: the manifests of the hundreds of small files the blocks belong to are left
  // out (they are published in the same rounds, and the second benchmark counts a manifest's).
  if (!d.index().conn().exec("DELETE FROM manifest_dirty").ok()) {
    state.SkipWithError("cannot clear the owed manifests");
    return;
  }
  Scene scene;
  std::string why;
  if (!scene.start(d, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    auto worker = scene.worker();
    platform::Stopwatch took;
    for (int rounds = 0; rounds < 1000 && !shipped(d.index()); ++rounds) worker.round();
    seconds = took.seconds();
  }
  state.counters["MB_per_s"] = static_cast<double>(kTotal) / seconds / 1e6;
  state.counters["seconds"] = seconds;
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_UploadWorkerSustained)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommitToPublished64MiB(benchmark::State& state) {
  testing::StderrCapture quiet;
  testing::DirtyDrive d("commit-publish-bench");
  const std::string path = d.root() + "/incoming.bin";
  {
    std::ofstream out(path, std::ios::binary);
    for (uint32_t seed = 0; seed < 64; ++seed) {
      const auto bytes = testing::block_bytes(1048576, seed + 7);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  Scene scene;
  std::string why;
  if (!scene.start(d, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    auto worker = scene.worker();
    scene.slept = {};
    platform::Stopwatch took;
    {
      std::lock_guard hold(scene.drive->cache->mu);
      auto done = scene.drive->cache->commit_file_to(index::Install{index::Install::Child{0, "big.bin"}}, path);
      if (!done) {
        state.SkipWithError(done.error().text().c_str());
        return;
      }
    }
    for (int rounds = 0; rounds < 1000 && !settled(d.index()); ++rounds) worker.round();
    seconds = took.seconds();
  }
  state.counters["seconds"] = seconds;
  state.counters["slept_s"] = std::chrono::duration<double>(scene.slept).count();
}
BENCHMARK(BM_CommitToPublished64MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
