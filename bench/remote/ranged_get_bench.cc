// Ranged reads from an in-memory store on loopback: 1 GiB as 4 MiB ranged GETs on 16 threads,
// through our client and through the curl program run side by side on the same store. Prints
// both throughputs, their ratio, and how many of our requests ran on a pooled connection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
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

double run_ours(const pelk::s3::R2& client, std::atomic<int>& reused, std::atomic<int>& failed) {
  // Warm-up: one request per thread opens the connections the timed part reuses.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (!client.get_range_once("obj", offset_of(t, 0), kRange).ok()) ++failed;
    });
  }
  for (auto& th : threads) th.join();
  threads.clear();
  const int64_t start = pelk::platform::monotonic_nanos();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        auto got = client.get_range_once("obj", offset_of(t, i), kRange);
        if (!got.ok() || got->bytes.size() != kRange) {
          ++failed;
          continue;
        }
        if (!got->timed.connect_time) ++reused;
      }
    });
  }
  for (auto& th : threads) th.join();
  return static_cast<double>(pelk::platform::monotonic_nanos() - start) / 1e9;
}

double run_curl(const std::string& endpoint, const pelk::testing::TempDir& dir) {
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
  const int64_t start = pelk::platform::monotonic_nanos();
  const int rc = std::system(("sh " + path).c_str());
  const double took = static_cast<double>(pelk::platform::monotonic_nanos() - start) / 1e9;
  return rc == 0 ? took : -1;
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
    // The machine is shared: each side runs twice, interleaved, and keeps its better run.
    std::atomic<int> reused{0}, failed{0};
    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < 2; ++round) {
      reused = 0;
      const double o = run_ours(client, reused, failed);
      const double c = run_curl(store->endpoint(), dir);
      if (failed.load() > 0 || c <= 0) {
        state.SkipWithError("requests failed");
        return;
      }
      ours = std::min(ours, o);
      theirs = std::min(theirs, c);
    }
    const double ours_mbps = gib_mb / ours;
    const double curl_mbps = gib_mb / theirs;
    const double reuse = 100.0 * reused.load() / (kThreads * kPerThread);
    state.counters["ours_MBps"] = ours_mbps;
    state.counters["curl_MBps"] = curl_mbps;
    state.counters["ratio"] = ours_mbps / curl_mbps;
    state.counters["reuse_pct"] = reuse;
    std::printf("ranged GETs, 1 GiB as 4 MiB on 16 threads: ours %.0f MB/s, curl %.0f MB/s, ratio %.2f; "
                "connection reuse after warm-up %.1f%%\n",
                ours_mbps, curl_mbps, ours_mbps / curl_mbps, reuse);
  }
}

BENCHMARK(BM_RangedGets1GiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
