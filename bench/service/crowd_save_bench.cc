// Saves of new files through the drive socket of a real pelkos-daemon by a crowd of clients, beside
// what the same disk costs for the same files written plainly. Each save is what a client of the
// mount does for a new file: operation 11 creates it, operation 2 reads its content version, the
// client writes its copy into a staging folder, and operation 14 commits the copy. The reference
// writes each file and fsyncs it, in a folder of the same file system, on as many threads as there
// are clients. Runs:
//   64 clients x 200 saves of 64 KiB      (goal: at least half the reference's files/s)
//   1 client x 1,000 saves of 4 KiB       (the small files of a copy one after another)
//   64 clients x 1,000 saves of 4 KiB in all
//   64 clients x 200 commits of 64 KiB, each client onto one file it made before the clock starts
//                                         (operation 14 alone: what the saves cost without creates)
// Each run is measured in interleaved pairs (the reference, then ours), each pair in fresh
// folders, and the medians are printed with the ratio. Figures, not gates.
//
// PELK_BENCH_PAIRS sets the number of pairs (5), PELK_BENCH_ONLY=<n> runs only the n-th run (0
// based), and PELK_BENCH_HOLD_MS pauses before and after each of our runs with the daemon's pid
// printed, so that a tracer or profiler can attach.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "bench/service/plain_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/temp_dir.h"

#ifndef PELKOS_DAEMON_PATH
#error "PELKOS_DAEMON_PATH names the daemon under test"
#endif

namespace {

using namespace pelk;
using Clock = std::chrono::steady_clock;

int env_int(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::atoi(v) : otherwise;
}
const int kPairs = env_int("PELK_BENCH_PAIRS", 5);
const int kOnly = env_int("PELK_BENCH_ONLY", -1);
const int kHoldMs = env_int("PELK_BENCH_HOLD_MS", 0);

struct Run {
  const char* what;
  int clients;
  int saves;  // in all, shared out among the clients
  size_t size;
  bool onto_own = false;  // each client commits onto one file of its own, made before the clock starts
};
constexpr Run kRuns[] = {
    {"64 clients x 200 saves of 64 KiB", 64, 64 * 200, 64 * 1024},
    {"1 client x 1,000 saves of 4 KiB", 1, 1000, 4 * 1024},
    {"64 clients x 1,000 saves of 4 KiB in all", 64, 1000, 4 * 1024},
    {"64 clients x 200 commits of 64 KiB, no creates", 64, 64 * 200, 64 * 1024, true},
};

struct Daemon {
  testing::TempDir home{"bench-crowd-save"};
  std::string root = home.join("drives") + "/work";
  std::string stage = home.join("stage");
  platform::Places places = platform::Places::for_home(home.path());
  pid_t pid = -1;
  std::string socket;

  ~Daemon() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  bool start() {
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(stage);
    if (!testing::bare_drive_key(root, 'c')) return false;
    std::vector<std::string> env = {"HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                    "PELKOS_DRIVES_DIR=" + home.join("drives"), "PELKOS_STAGE_DIRS=" + stage};
    pid = testing::spawn_program({PELKOS_DAEMON_PATH}, env, home.path(), home.join("daemon.err"));
    if (pid < 0) return false;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!testing::daemon_request(places.daemon_socket(), 15).ok()) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto id = platform::read_file(root + "/id");
    if (!id.ok()) return false;
    socket = places.drive_socket(*id);
    return true;
  }
};

bool say_failed(const char* what, const Result<testing::DaemonReply, std::string>& reply) {
  std::fprintf(stderr, "%s failed: %s\n", what, reply.ok() ? reply->text().c_str() : reply.error().c_str());
  return false;
}

// The time spent in each request of the saves of one run, in nanoseconds: create, metadata,
// writing the copy, commit.
std::atomic<int64_t> spent[4];

// A file the client makes (operation 11) and its content version (operation 2), or nothing.
struct Made {
  uint64_t item = 0;
  uint64_t version = 0;
};
std::optional<Made> make_file(const Daemon& d, const std::string& name) {
  wire::Bytes made;
  wire::put_u64(made, 0);  // the drive's root folder
  made.push_back(0);       // a file
  wire::put_text(made, name);
  platform::Stopwatch took;
  auto created = testing::daemon_request(d.socket, 11, made);
  spent[0] += took.nanos();
  if (!created.ok() || created->reply.kind != 0x80) return say_failed("create", created), std::nullopt;
  const uint64_t item = *wire::Body(created->reply.body).u64();

  wire::Bytes asked;
  wire::put_u64(asked, item);
  const int64_t asked_at = took.nanos();
  auto meta = testing::daemon_request(d.socket, 2, asked);
  spent[1] += took.nanos() - asked_at;
  if (!meta.ok() || meta->reply.kind != 0x80) return say_failed("metadata", meta), std::nullopt;
  wire::Body in(meta->reply.body);
  auto read = wire::read_metadata(in);
  if (!read.ok()) return say_failed("metadata", meta), std::nullopt;
  return Made{item, read->content_version};
}

// Writes the copy `name` with `bytes` and commits it onto the file (operation 14); the file's new
// version is kept in `file`.
bool commit_copy(const Daemon& d, Made& file, const std::string& name, std::span<const uint8_t> bytes) {
  const std::string copy = d.stage + "/" + name;
  platform::Stopwatch took;
  if (!bench::write_plain(copy, bytes, false)) return false;
  spent[2] += took.nanos();
  wire::Bytes commit;
  wire::put_u64(commit, file.item);
  wire::put_u64(commit, file.version);
  wire::put_text(commit, copy);
  const int64_t commit_at = took.nanos();
  auto saved = testing::daemon_request(d.socket, 14, commit);
  spent[3] += took.nanos() - commit_at;
  ::unlink(copy.c_str());
  if (!saved.ok() || saved->reply.kind != 0x80) return say_failed("commit", saved);
  wire::Body reply(saved->reply.body);
  (void)reply.u64();
  (void)reply.u64();
  file.version = *reply.u64();
  return true;
}

// One save of a new file named `name` with `bytes`, as a client of the mount makes it.
bool save_new(const Daemon& d, const std::string& name, std::span<const uint8_t> bytes) {
  std::optional<Made> made = make_file(d, name);
  return made && commit_copy(d, *made, name, bytes);
}

// Runs `one(client, k)` for every save k of `run`, shared out among its clients, and answers the
// saves per second, or a negative figure when one failed.
template <typename One>
double crowd(const Run& run, One one) {
  std::atomic<bool> failed{false};
  platform::Stopwatch took;
  std::vector<std::thread> clients;
  for (int c = 0; c < run.clients; ++c) {
    clients.emplace_back([&, c] {
      for (int k = c; k < run.saves && !failed; k += run.clients) {
        if (!one(c, k)) failed = true;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  const double seconds = took.seconds();
  return failed ? -1 : run.saves / seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_CrowdSaves(benchmark::State& state) {
  for (auto _ : state) {
    Daemon d;
    if (!d.start()) return state.SkipWithError("the daemon did not serve the drive");
    std::printf("%-44s %14s %14s %8s   (median of %d interleaved pairs)\n", "run", "ours saves/s", "fsync files/s",
                "ratio", kPairs);
    for (size_t r = 0; r < std::size(kRuns); ++r) {
      if (kOnly >= 0 && static_cast<size_t>(kOnly) != r) continue;
      const Run& run = kRuns[r];
      std::vector<std::vector<uint8_t>> contents;
      for (int k = 0; k < run.saves; ++k) {
        contents.push_back(bench::noise(run.size, r * 1000003 + static_cast<uint64_t>(k)));
      }
      std::vector<double> ours, plain;
      for (auto& s : spent) s = 0;
      for (int p = 0; p < kPairs; ++p) {
        const std::string folder = d.home.join("plain-" + std::to_string(r) + "-" + std::to_string(p));
        std::filesystem::create_directories(folder);
        const double reference = crowd(run, [&](int, int k) {
          return bench::write_plain(folder + "/f" + std::to_string(k), contents[static_cast<size_t>(k)], true);
        });
        std::filesystem::remove_all(folder);
        if (reference < 0) return state.SkipWithError("a plain write failed");
        plain.push_back(reference);

        if (kHoldMs > 0) {
          std::printf("daemon pid %d\n", static_cast<int>(d.pid));
          std::fflush(stdout);
          std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
        }
        const std::string prefix = "r" + std::to_string(r) + "p" + std::to_string(p) + "-";
        std::vector<Made> own;
        if (run.onto_own) {
          for (int c = 0; c < run.clients; ++c) {
            auto made = make_file(d, prefix + "own" + std::to_string(c));
            if (!made) return state.SkipWithError("a file to commit onto was not made");
            own.push_back(*made);
          }
        }
        const double saved = crowd(run, [&](int c, int k) {
          const std::string name = prefix + std::to_string(k);
          const auto& bytes = contents[static_cast<size_t>(k)];
          return run.onto_own ? commit_copy(d, own[static_cast<size_t>(c)], name, bytes) : save_new(d, name, bytes);
        });
        if (saved < 0) return state.SkipWithError("a save failed");
        ours.push_back(saved);
        if (kHoldMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
      }
      const double o = median(ours), f = median(plain);
      std::printf("%-44s %14.0f %14.0f %7.2fx\n", run.what, o, f, o / f);
      const double per = 1e6 * kPairs * run.saves;
      std::printf("  ms per save in: create %.2f, metadata %.2f, the copy %.2f, commit %.2f\n", spent[0] / per,
                  spent[1] / per, spent[2] / per, spent[3] / per);
      std::fflush(stdout);
    }
  }
}
BENCHMARK(BM_CrowdSaves)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
