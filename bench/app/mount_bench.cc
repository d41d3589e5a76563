// Mounting a drive for real, as root: pelk-mount-scenario in namespaces of its own against the built
// daemon and SMB server, once. Figures: the mount until its share is listed (goal under 1 s), and
// 256 MiB written and read through the desktop route's mount beside smbclient's put and get over
// the same server (goal: the mount within half of smbclient's rate), then an idle eject, approved,
// until the share and its client have gone (goal under 1 s). Goals, not gates.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/desktop/process_run.h"
#include "testing/temp_dir.h"

namespace {

void BM_MountAndThroughput(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("mounting needs root");
    return;
  }
  for (auto _ : state) {
    pelk::testing::TempDir work("mount-bench");
    auto out = pelk::desktop::runProcess(
        "/usr/bin/unshare",
        {"--net", "--mount", "--propagation", "private", "--", PELK_MOUNT_SCENARIO, "--namespace", "bench", work.path()});
    if (out.status != 0) {
      state.SkipWithError(("the scenario failed: " + out.text).c_str());
      return;
    }
    std::ifstream figures(work.path() + "/figures");
    std::string name;
    double value = 0;
    while (figures >> name >> value) state.counters[name] = value;
  }
}
BENCHMARK(BM_MountAndThroughput)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
