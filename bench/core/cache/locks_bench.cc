// How long Cache::blocks_exclusive_now takes to answer while another process holds the drive's
// "blocks.lock" (absent) and while nobody does (a lock). Prints the p99 and the longest answer.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "testing/temp_dir.h"

namespace {

using pelk::cache::Cache;

// dir is declared before cache, so the cache is destroyed first, while its folder still exists.
struct Fixture {
  pelk::testing::TempDir dir{"bench-locks"};
  std::unique_ptr<Cache> cache;
  Fixture() {
    pelk::cipher::Key key{};
    auto opened = Cache::open(dir.path(), 1ull << 40, key);
    if (!opened) throw std::runtime_error(opened.error().text());
    cache = std::move(opened).value();
  }
};

// A child process that holds the lock file exclusively until it is killed.
pid_t hold_in_child(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    // An flock belongs to the open file description, so the child opens the file itself after the
    // fork, and its lock then conflicts with the parent's own opens.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(3);
    char c = 'r';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  pollfd p{ready[0], POLLIN, 0};
  // The byte arrives only after flock succeeded, so reading it proves the lock is held. The parent
  // still has the write end open here, so a dead child gives no end of file; the 10 s limit ends
  // that wait.
  if (::poll(&p, 1, 10000) != 1 || ::read(ready[0], &c, 1) != 1) throw std::runtime_error("child lock");
  ::close(ready[0]);
  ::close(ready[1]);
  return pid;
}

void BM_ExclusiveNow(benchmark::State& state) {
  static Fixture f;
  const bool held_elsewhere = state.range(0) != 0;
  pid_t child = held_elsewhere ? hold_in_child(f.dir.join(pelk::cache::kBlocksLockName)) : 0;
  std::vector<double> us;
  for (auto _ : state) {
    // Taken before t0, so waiting for the mutex is not part of the figure.
    std::lock_guard<std::mutex> hold(f.cache->mu);
    auto t0 = std::chrono::steady_clock::now();
    auto lock = f.cache->blocks_exclusive_now();
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    // Fails both ways: a lock granted while the child holds it, or none granted while it is free.
    // It breaks rather than returns, so the child is still killed and reaped below.
    if (!lock || lock->has_value() == held_elsewhere) {
      state.SkipWithError("unexpected answer");
      break;
    }
  }
  if (child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    // With 1,000 samples the index is 0.99 * 999 = 989.01, cut to 989.
    state.counters["p99_us"] = us[static_cast<size_t>(0.99 * (us.size() - 1))];
    state.counters["max_us"] = us.back();
  }
}
BENCHMARK(BM_ExclusiveNow)->ArgName("held_elsewhere")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
