// The eject's open-file check: lsof over a mount with 100 files held open (goal: well inside the
// 2 s the eject gives it). An idle eject end to end is one of bench_app_mount's figures. Goals, not
// gates. As root.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/spine/mounting/eject/open_file_holders.h"
#include "testing/temp_dir.h"

namespace {

void BM_OpenFileHolders100(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("mounting a tmpfs needs root");
    return;
  }
  pelk::testing::TempDir dir("holders-bench");
  if (::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0) {
    state.SkipWithError("the tmpfs did not mount");
    return;
  }
  std::vector<int> held;
  for (int i = 0; i < 100; ++i) held.push_back(::open(dir.join("file-" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  size_t seen = 0;
  for (auto _ : state) {
    auto holders = pelk::mounting::openFileHolders(dir.path(), pelk::mounting::kLsof, 30.0);
    seen = holders ? holders->size() : 0;
    benchmark::DoNotOptimize(seen);
  }
  state.counters["holders"] = static_cast<double>(seen);
  for (int fd : held) ::close(fd);
  ::umount2(dir.path().c_str(), MNT_DETACH);
}
BENCHMARK(BM_OpenFileHolders100)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
