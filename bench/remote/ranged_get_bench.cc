// Ranged reads from an in-memory store on loopback: 1 GiB as 4 MiB ranged GETs on 16 threads,
// through our client and through the curl program run side by side on the same store. Prints
// both throughputs, their ratio, how many of our requests ran on a pooled connection, the CPU
// each side spent (the store's own threads excluded) and where our requests spent their time.
//
// What each side does: curl (16 processes, each reusing one connection for its 16 ranges) writes
// every body to /dev/null; our client signs every request, keeps every body in memory at the
// length it asked for and hands it back to the caller, which checks its length and drops it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <vector>

#include "daemon/remote/s3/r2.h"
#include "platform/clock.h"
#include "testing/temp_dir.h"
#include "tools/fault-store/fault_store.h"

namespace {

using pelk::faultstore::FaultStore;
using pelk::faultstore::Reply;
using pelk::faultstore::Request;

constexpr size_t kObject = 64u << 20;
constexpr uint32_t kRange = 4u << 20;
constexpr int kThreads = 16;
constexpr int kPerThread = 16;  // 16 x 16 x 4 MiB = 1 GiB
constexpr int kRounds = 4;

std::unique_ptr<FaultStore> start_store(std::shared_ptr<const std::string> object) {
  std::string why;
  auto store = FaultStore::start(
      [object](const Request& req) {
        Reply r;
        const std::string range = req.header("range");
        unsigned long long a = 0, b = 0;
        if (std::sscanf(range.c_str(), "bytes=%llu-%llu", &a, &b) != 2 || b < a || b >= object->size()) {
          r.status = 416;
          return r;
        }
        r.status = 206;
        r.shared = object;
        r.shared_offset = a;
        r.shared_length = b - a + 1;
        return r;
      },
      &why);
  if (!store) std::fprintf(stderr, "%s\n", why.c_str());
  return store;
}

uint64_t offset_of(int thread, int i) {
  return (static_cast<uint64_t>(thread * kPerThread + i) * kRange) % (kObject - kRange + 1) / kRange * kRange;
}

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One side's run: wall time, the CPU its requesting threads or processes used, and for our
// client the summed time to the response head and the summed time of whole requests.
struct Run {
  double seconds = 0;
  double cpu = 0;
  double ttfb = 0;
  double total = 0;
};

Run run_ours(const pelk::s3::R2& client, std::atomic<int>& reused, std::atomic<int>& failed) {
  // Warm-up: one request per thread opens the connections the timed part reuses.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (!client.get_range_once("obj", offset_of(t, 0), kRange).ok()) ++failed;
    });
  }
  for (auto& th : threads) th.join();
  threads.clear();
  std::vector<Run> per_thread(kThreads);
  const int64_t start = pelk::platform::monotonic_nanos();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      rusage before{}, after{};
      getrusage(RUSAGE_THREAD, &before);
      for (int i = 0; i < kPerThread; ++i) {
        auto got = client.get_range_once("obj", offset_of(t, i), kRange);
        if (!got.ok() || got->bytes.size() != kRange) {
          ++failed;
          continue;
        }
        if (!got->timed.connect_time) ++reused;
        per_thread[t].ttfb += static_cast<double>(got->timed.ttfb.value_or(std::chrono::nanoseconds(0)).count()) / 1e9;
        per_thread[t].total += static_cast<double>(got->timed.total.count()) / 1e9;
      }
      getrusage(RUSAGE_THREAD, &after);
      per_thread[t].cpu = cpu_seconds(after) - cpu_seconds(before);
    });
  }
  for (auto& th : threads) th.join();
  Run run;
  run.seconds = static_cast<double>(pelk::platform::monotonic_nanos() - start) / 1e9;
  for (const Run& r : per_thread) {
    run.cpu += r.cpu;
    run.ttfb += r.ttfb;
    run.total += r.total;
  }
  return run;
}

Run run_curl(const std::string& endpoint, const pelk::testing::TempDir& dir) {
  std::string script = "set -e\n";
  for (int t = 0; t < kThreads; ++t) {
    std::string cfg;
    for (int i = 0; i < kPerThread; ++i) {
      if (i > 0) cfg += "next\n";
      const uint64_t a = offset_of(t, i);
      cfg += "url = \"http://" + endpoint + "/bkt/obj\"\n";
      cfg += "range = \"" + std::to_string(a) + "-" + std::to_string(a + kRange - 1) + "\"\n";
      cfg += "output = \"/dev/null\"\nsilent\nhttp1.1\n";
    }
    script += "curl -K " + dir.write("curl-" + std::to_string(t) + ".cfg", cfg) + " &\n";
  }
  script += "wait\n";
  const std::string path = dir.write("run.sh", script);
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  const int64_t start = pelk::platform::monotonic_nanos();
  const int rc = std::system(("sh " + path).c_str());
  Run run;
  run.seconds = static_cast<double>(pelk::platform::monotonic_nanos() - start) / 1e9;
  getrusage(RUSAGE_CHILDREN, &after);
  run.cpu = cpu_seconds(after) - cpu_seconds(before);
  if (rc != 0) run.seconds = -1;
  return run;
}

void BM_RangedGets1GiB(benchmark::State& state) {
  auto object = std::make_shared<std::string>(kObject, '\0');
  for (size_t i = 0; i < object->size(); ++i) (*object)[i] = static_cast<char>(i * 131 + 7);
  auto store = start_store(object);
  if (!store) {
    state.SkipWithError("the store did not start");
    return;
  }
  pelk::s3::R2 client(store->endpoint(), "bkt", "AKIDBENCH", "SECRETBENCH");
  pelk::testing::TempDir dir("ranged-bench");
  const double gib_mb = static_cast<double>(kThreads) * kPerThread * kRange / 1e6;
  for (auto _ : state) {
    // The machine is shared: the sides take turns, each going first in every other round, and
    // each keeps its best round.
    std::atomic<int> reused{0}, failed{0};
    Run ours{1e9, 0, 0, 0}, theirs{1e9, 0, 0, 0};
    int best_reused = 0;
    for (int round = 0; round < kRounds; ++round) {
      reused = 0;
      Run o, c;
      if (round % 2 == 0) {
        o = run_ours(client, reused, failed);
        c = run_curl(store->endpoint(), dir);
      } else {
        c = run_curl(store->endpoint(), dir);
        o = run_ours(client, reused, failed);
      }
      if (failed.load() > 0 || c.seconds <= 0) {
        state.SkipWithError("requests failed");
        return;
      }
      if (o.seconds < ours.seconds) {
        ours = o;
        best_reused = reused.load();
      }
      if (c.seconds < theirs.seconds) theirs = c;
    }
    const double ours_mbps = gib_mb / ours.seconds;
    const double curl_mbps = gib_mb / theirs.seconds;
    const double reuse = 100.0 * best_reused / (kThreads * kPerThread);
    const double requests = kThreads * kPerThread;
    state.counters["ours_MBps"] = ours_mbps;
    state.counters["curl_MBps"] = curl_mbps;
    state.counters["ratio"] = ours_mbps / curl_mbps;
    state.counters["reuse_pct"] = reuse;
    std::printf("ranged GETs, 1 GiB as 4 MiB on 16 threads: ours %.0f MB/s, curl %.0f MB/s, ratio %.2f; "
                "connection reuse after warm-up %.1f%%\n",
                ours_mbps, curl_mbps, ours_mbps / curl_mbps, reuse);
    std::printf("  curl: 16 processes, bodies written to /dev/null; CPU %.2f s\n", theirs.cpu);
    std::printf("  ours: 16 threads, signed requests, bodies kept in memory and handed back; CPU %.2f s; "
                "per request %.1f ms to the head, %.1f ms in all\n",
                ours.cpu, 1e3 * ours.ttfb / requests, 1e3 * ours.total / requests);
  }
}

BENCHMARK(BM_RangedGets1GiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
