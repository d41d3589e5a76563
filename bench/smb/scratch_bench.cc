// What making a save safe costs when a handle closes: make_safe of a scratch copy whose bytes were
// just written (so the full flush has them all to write out), then its intent written durably.
// 1 MiB and 1 GiB, on ext4 (the machine's own disk when it is ext4, else an image on a loop
// device) and on tmpfs. The goal is that the intent adds little to the flush of the bytes
// themselves; the figures are printed, not checked. Mounting needs root; without it only the
// machine's own disk is measured.
#include <benchmark/benchmark.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;
using pelk::testing::MountedDisk;

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kGiB = 1 << 30;
constexpr long kExt4Magic = 0xEF53;

enum Disk : int64_t { kExt4 = 0, kTmpfs = 1 };

// The folders measured on, made once for the program and unmounted at its end.
struct Disks {
  pelk::testing::TempDir tmp{"scratch-bench"};
  std::unique_ptr<MountedDisk> ext4_image;
  std::unique_ptr<MountedDisk> tmpfs;
  std::string ext4;
  std::string ext4_kind;

  Disks() {
    struct statfs fs {};
    const bool root = ::geteuid() == 0;
    if (::statfs(tmp.path().c_str(), &fs) == 0 && fs.f_type == kExt4Magic) {
      ext4 = tmp.path();
      ext4_kind = "the machine's own ext4 disk";
    } else if (root) {
      ext4_image =
          std::make_unique<MountedDisk>(MountedDisk::make(MountedDisk::Kind::ext4, tmp.path(), "ext4", 3 * kGiB));
      ext4 = ext4_image->path();
      ext4_kind = "an ext4 image on a loop device";
    }
    if (root) {
      tmpfs = std::make_unique<MountedDisk>(MountedDisk::make(MountedDisk::Kind::tmpfs, tmp.path(), "tmpfs", 3 * kGiB));
    }
  }
  std::string folder(Disk disk) const {
    if (disk == kExt4) return ext4;
    return tmpfs ? tmpfs->path() : std::string();
  }
};

Disks& disks() {
  static Disks d;
  return d;
}

void BM_MakeSafe(benchmark::State& state) {
  const int64_t size = state.range(0);
  const Disk disk = static_cast<Disk>(state.range(1));
  const std::string root = disks().folder(disk);
  if (root.empty()) return state.SkipWithError("this disk cannot be mounted here (needs root)");
  const std::string folder = root + "/jkmnpqrs";
  std::filesystem::create_directories(folder);
  auto cell = std::make_shared<smb::SetOnce<std::string>>();
  cell->set("0123456789abcdefghjkmnpqrs");
  smb::adapter::ScratchPool pool(folder, cell);
  auto made = pool.create(1, "bench.bin");
  if (!made.ok()) return state.SkipWithError(made.error().display().c_str());
  std::unique_ptr<smb::adapter::Scratch> scratch = std::move(made).value();
  scratch->file_id = 7;

  const std::string chunk(static_cast<size_t>(std::min<int64_t>(size, 8 * kMiB)), 's');
  double total_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Fresh bytes, so the flush has all of them to write out, as at a CLOSE after the writes.
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(chunk.size())) {
      if (::pwrite(scratch->file().get(), chunk.data(), chunk.size(), at) != static_cast<ssize_t>(chunk.size())) {
        return state.SkipWithError("could not write the scratch copy");
      }
    }
    state.ResumeTiming();
    platform::Stopwatch watch;
    auto safe = smb::adapter::make_safe(*scratch, true);
    total_ms += watch.millis();
    if (!safe.ok()) return state.SkipWithError(safe.error().display().c_str());
  }
  const double per = total_ms / static_cast<double>(state.iterations());
  state.counters["ms_per_make_safe"] = per;
  state.counters["MiB_per_s"] = static_cast<double>(size) / static_cast<double>(kMiB) / (per / 1000.0);
  std::printf("make_safe of %lld MiB on %s: %.2f ms each, %.0f MiB/s over %lld runs\n",
              static_cast<long long>(size / kMiB), disk == kExt4 ? disks().ext4_kind.c_str() : "tmpfs", per,
              static_cast<double>(size) / static_cast<double>(kMiB) / (per / 1000.0),
              static_cast<long long>(state.iterations()));
  // Nothing is owed: the copy and its intent go with it.
}

BENCHMARK(BM_MakeSafe)
    ->Args({kMiB, kExt4})
    ->Args({kMiB, kTmpfs})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MakeSafe)
    ->Args({kGiB, kExt4})
    ->Args({kGiB, kTmpfs})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
