// Reading files through the daemon's read path (operation 4 through the dispatcher) on a drive
// opened as the daemon opens it, its 64 MiB file held on this Mac: 1 MiB ranges of a file already
// read (median and 99th percentile, targets 2 ms and 10 ms), and 8 MiB ranges from the cache's hot
// set of verified plaintext and from resident sealed blocks that are opened again on each read
// (targets 1 GB/s and 500 MB/s). Prints each figure beside its target.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/dispatch/dispatcher.h"
#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/listener/listener.h"
#include "daemon/service/serve/listener/socket_address.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/peer/peer_check.h"
#include "daemon/service/testing/served_drive.h"
#include "platform/clock.h"
#include "testing/child_program.h"
#include "testing/moto.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;

constexpr uint64_t kFile = 64ull << 20;
constexpr uint64_t kMiB = 1ull << 20;

std::string content() {
  std::string out(kFile, '\0');
  std::mt19937_64 g(7);
  for (size_t i = 0; i + 8 <= out.size(); i += 8) {
    uint64_t v = g();
    std::memcpy(&out[i], &v, 8);
  }
  return out;
}

struct Drive {
  testing::ServedDrive served{std::nullopt, 1024};
  uint64_t id = 0;
  Drive() { id = static_cast<uint64_t>(served.commit("film", content())); }
  bool read(uint64_t offset, uint64_t length) {
    auto got = served.request(4, testing::u64s({id, offset, length}));
    return got.ok() && got->size() == length;
  }
};

double percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_CachedMiBRange(benchmark::State& state) {
  Drive d;
  if (!d.read(0, kFile)) return state.SkipWithError("the first read failed");
  std::mt19937_64 g(3);
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < 2000; i++) {
      const uint64_t offset = (g() % (kFile / kMiB)) * kMiB;
      platform::Stopwatch watch;
      if (!d.read(offset, kMiB)) return state.SkipWithError("a read failed");
      ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
    }
  }
  const double p50 = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  std::printf("cached 1 MiB range: p50 %.2f ms (target <= 2 ms), p99 %.2f ms (target <= 10 ms) over %zu reads\n", p50,
              p99, ms.size());
}

// Reads the file in 8 MiB ranges, `passes` times over, after one pass to settle; answers MB/s.
double eight_mib_ranges(Drive& d, int passes) {
  for (uint64_t off = 0; off < kFile; off += 8 * kMiB) {
    if (!d.read(off, 8 * kMiB)) return -1;
  }
  platform::Stopwatch watch;
  for (int p = 0; p < passes; p++) {
    for (uint64_t off = 0; off < kFile; off += 8 * kMiB) {
      if (!d.read(off, 8 * kMiB)) return -1;
    }
  }
  return static_cast<double>(kFile) * passes / (static_cast<double>(watch.nanos()) / 1e9) / 1e6;
}

void BM_EightMiBFromTheHotSet(benchmark::State& state) {
  Drive d;
  double mbs = 0;
  for (auto _ : state) mbs = eight_mib_ranges(d, 8);
  if (mbs < 0) return state.SkipWithError("a read failed");
  state.counters["MB_per_s"] = mbs;
  std::printf("8 MiB ranges from the hot set: %.0f MB/s (target >= 1000 MB/s)\n", mbs);
}

void BM_EightMiBFromSealedBlocks(benchmark::State& state) {
  Drive d;
  {
    std::lock_guard<std::mutex> hold(d.served.drive().cache->mu);
    d.served.drive().cache->set_hot_bytes(0);
  }
  double mbs = 0;
  for (auto _ : state) mbs = eight_mib_ranges(d, 4);
  if (mbs < 0) return state.SkipWithError("a read failed");
  state.counters["MB_per_s"] = mbs;
  std::printf("8 MiB ranges from resident sealed blocks: %.0f MB/s (target >= 500 MB/s)\n", mbs);
}

// ---------------------------------------------------------------------------------------------
// 1 GiB through the socket, the way a client asks: one connection per operation 4 request, read
// in 1, 4 and 64 MiB requests, beside `cat` of the same bytes from a file on this disk (cached:
// every block held on this Mac) and beside `curl` of the same packs from the same store (cold:
// every block fetched from moto_server). Each figure is printed twice: on a quiet disk, and while
// another process writes 2 GiB to the same file system. Figures and ratios only; nothing is gated.

constexpr uint64_t kGiB = 1ull << 30;

std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

// Another process writing 2 GiB to the folder's file system while it lives.
class DiskNoise {
 public:
  explicit DiskNoise(const std::string& folder) {
    pid_ = testing::spawn_program({"/bin/dd", "if=/dev/zero", "of=" + folder + "/noise", "bs=4M", "count=512",
                                   "conv=fsync"},
                                  {"PATH=/usr/bin:/bin"}, folder);
    path_ = folder + "/noise";
  }
  ~DiskNoise() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(path_.c_str());
  }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// A drive served on a real socket, holding one 1 GiB file whose bytes are also in `source`.
struct SocketDrive {
  testing::TempDir home{"bench-read"};
  testing::ServedDrive served;
  std::shared_ptr<service::Dispatcher> dispatcher;
  std::unique_ptr<listener::Listener> bound;
  std::string socket;
  std::string source;
  uint64_t id = 0;

  explicit SocketDrive(std::optional<std::string> store)
      : served(testing::ServedDrive::Options{"Reads", std::move(store), 4096, 8}) {
    const std::string bytes = testing::varied(kGiB, 11);
    source = home.write("source", bytes);
    id = static_cast<uint64_t>(served.commit("film", bytes));
    dispatcher = std::make_shared<service::Dispatcher>(served.fleet());
    socket = home.join("pelkos.sock");
    listener::ListenerSetup setup{dispatcher, std::make_shared<peer::PeerCheck>(""), [](const std::string&) {}, {},
                                  {}};
    auto listening = listener::listen(socket, 0, std::move(setup));
    if (listening.ok()) bound = std::move(listening).value();
  }

  std::vector<uint8_t> reply;  // one buffer for every reply, as `cat` reuses its own

  // One operation 4 request on a connection of its own; the reply's kind, its body in `reply`
  // (its length in `got`), or 0 when the connection failed.
  uint8_t ask(uint64_t off, uint64_t size, size_t& got) {
    auto fd = listener::connect_unix(socket);
    if (!fd) return 0;
    uint8_t kind = 0;
    if (wire::write_frame(*fd, 4, testing::u64s({id, off, size}))) {
      for (;;) {
        uint8_t head[5];
        if (!read_all(*fd, head, 5)) break;
        got = (size_t{head[1]} << 24) | (size_t{head[2]} << 16) | (size_t{head[3]} << 8) | head[4];
        if (reply.size() < got) reply.resize(got);
        if (!read_all(*fd, reply.data(), got)) break;
        if (head[0] != wire::kProgress) {
          kind = head[0];
          break;
        }
      }
    }
    ::close(*fd);
    return kind;
  }
  static bool read_all(int fd, uint8_t* out, size_t n) {
    while (n > 0) {
      const ssize_t r = ::read(fd, out, n);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      out += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }

  // One pass over the file in requests of `size`; MB/s and the median request in ms, or a
  // negative rate when a request failed.
  std::pair<double, double> pass(uint64_t size) {
    std::vector<double> ms;
    platform::Stopwatch all;
    for (uint64_t off = 0; off < kGiB; off += size) {
      platform::Stopwatch one;
      size_t got = 0;
      const uint8_t kind = ask(off, size, got);
      if (kind != wire::kSuccess || got != std::min(size, kGiB - off)) {
        std::printf("read at %llu failed: %s\n", static_cast<unsigned long long>(off),
                     kind ? std::string(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(got)).c_str()
                          : "no reply");
        return {-1, 0};
      }
      ms.push_back(static_cast<double>(one.nanos()) / 1e6);
    }
    const double secs = static_cast<double>(all.nanos()) / 1e9;
    return {static_cast<double>(kGiB) / secs / 1e6, percentile(ms, 0.5)};
  }
};

// MB/s of a command that moves 1 GiB.
double command_rate(const std::string& command) {
  platform::Stopwatch watch;
  auto ran = testing::run_command(command);
  if (!ran.ok()) {
    // On standard output: the drive under test keeps standard error for its own lines.
    std::printf("%.200s failed (%d): %s\n", command.c_str(), ran.status, ran.out.c_str());
    return -1;
  }
  return static_cast<double>(kGiB) / (static_cast<double>(watch.nanos()) / 1e9) / 1e6;
}

void print_side(const char* what, uint64_t size, std::pair<double, double> ours, const char* peer, double theirs,
                double goal) {
  std::printf("%-44s %2llu MiB requests: %8.0f MB/s (p50 %7.1f ms) | %-4s %8.0f MB/s | ratio %5.2fx (goal >= %.1fx)\n",
              what, static_cast<unsigned long long>(size >> 20), ours.first, ours.second, peer, theirs,
              theirs > 0 ? ours.first / theirs : 0.0, goal);
  std::fflush(stdout);
}

// Argument 0: the hot set as the drive's slot sets it (2 GiB of verified plaintext here, so the
// file is served from memory); 256: a hot set of 256 MiB, so every block is read from disk and
// checked again on each read.
void BM_CachedGiBBesideCat(benchmark::State& state) {
  SocketDrive d(std::nullopt);
  if (!d.bound) return state.SkipWithError("no listener");
  const bool from_disk = state.range(0) != 0;
  if (from_disk) {
    std::lock_guard<std::mutex> hold(d.served.drive().cache->mu);
    d.served.drive().cache->set_hot_bytes(static_cast<uint64_t>(state.range(0)) << 20);
  }
  if (d.pass(64 * kMiB).first < 0) return state.SkipWithError("the first read failed");
  const std::string cat = "cat " + shell_quote(d.source) + " > /dev/null";
  for (auto _ : state) {
    for (bool noisy : {false, true}) {
      for (uint64_t size : {kMiB, 4 * kMiB, 64 * kMiB}) {
        std::optional<DiskNoise> noise;
        if (noisy) noise.emplace(d.home.path());
        const double theirs = command_rate(cat);
        const auto ours = d.pass(size);
        if (ours.first < 0) return state.SkipWithError("a read failed");
        const std::string what = std::string(from_disk ? "on disk" : "in memory") + (noisy ? ", 2 GiB written" : "");
        print_side(("cached 1 GiB " + what).c_str(), size, ours, "cat", theirs, 0.5);
        state.counters[(noisy ? "noisy_MBps_" : "MBps_") + std::to_string(size >> 20)] = ours.first;
      }
    }
  }
}

void BM_ColdGiBBesideCurl(benchmark::State& state) {
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  if (!moto || !moto->create_bucket("pelk", &why)) return state.SkipWithError(why.c_str());
  SocketDrive d("127.0.0.1:" + std::to_string(moto->port()));
  if (!d.bound) return state.SkipWithError("no listener");
  d.served.ship_and_evict();
  // The packs the file's blocks lie in, fetched whole by one curl over one kept connection.
  std::string urls;
  {
    auto conn = index::open_connection(d.served.drive().cache->index_path());
    if (!conn.ok()) return state.SkipWithError("no index connection");
    auto keys = conn->prepare("SELECT DISTINCT okey FROM locations ORDER BY okey");
    if (!keys.ok()) return state.SkipWithError("no packs");
    for (;;) {
      auto row = keys->step();
      if (!row.ok() || !*row) break;
      urls += " -o /dev/null " + shell_quote(moto->endpoint() + "/pelk/" + keys->text(0));
    }
    if (urls.empty()) return state.SkipWithError("no packs");
  }
  // moto answers only signed GETs; curl signs them itself with the drive's static credential.
  const std::string curl = "curl -sf --aws-sigv4 aws:amz:us-east-1:s3 --user AK:SK" + urls;
  for (auto _ : state) {
    for (bool noisy : {false, true}) {
      for (uint64_t size : {4 * kMiB, 64 * kMiB}) {
        d.served.ship_and_evict();
        std::optional<DiskNoise> noise;
        if (noisy) noise.emplace(d.home.path());
        const double theirs = command_rate(curl);
        const auto ours = d.pass(size);
        if (ours.first < 0) return state.SkipWithError("a read failed");
        print_side(noisy ? "cold 1 GiB, 2 GiB written beside" : "cold 1 GiB", size, ours, "curl", theirs, 1.0);
        state.counters[(noisy ? "noisy_MBps_" : "MBps_") + std::to_string(size >> 20)] = ours.first;
      }
    }
  }
}

BENCHMARK(BM_CachedGiBBesideCat)->Arg(0)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ColdGiBBesideCurl)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(BM_CachedMiBRange)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightMiBFromTheHotSet)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightMiBFromSealedBlocks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
