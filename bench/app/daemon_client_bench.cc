// The application's daemon client on real sockets. Operation 15 connect + request + close through
// the app's client, printed beside the same through the tests' client against the same in-process
// listener (the daemon's own figure, goal 300 us at the median); one drive-list poll (operations
// 8, 9, 36, 49 and 39 in order, each decoded) against the built pelkos-daemon serving 1 and 16
// drives (goal: p50 <= 2 ms at 16); and decoding a reply of 1000 search hits. Goals, not gates.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/file_records.h"
#include "daemon/service/serve/dispatch/dispatcher.h"
#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/listener/listener.h"
#include "daemon/service/serve/peer/peer_check.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/temp_dir.h"

namespace {

using namespace pelk;

// Samples per benchmark iteration. The connection and poll benchmarks are registered with one
// iteration, so their percentiles come from these inner loops and not from repeats by the library.
constexpr int kConnections = 5000;
constexpr int kPolls = 300;

// Members are destroyed in reverse order: the listener goes before the fleet its dispatcher was
// built from, and the fleet before the directory that holds its drive and the socket.
struct Served {
  testing::TempDir dir{"bench-app-client"};
  std::unique_ptr<service::Fleet> fleet;
  std::unique_ptr<listener::Listener> bound;
  std::string path;
};

// Returns null when the listener cannot be bound. The fleet has to exist before the setup, because
// the dispatcher is built from it.
std::unique_ptr<Served> serve() {
  auto s = std::make_unique<Served>();
  s->fleet = std::make_unique<service::Fleet>(std::vector<service::SlotPlan>{{"", "bench", s->dir.path(), {}}}, 64, 4);
  s->path = s->dir.join("pelkos.sock");
  listener::ListenerSetup setup{std::make_shared<service::Dispatcher>(*s->fleet),
                                std::make_shared<peer::PeerCheck>(""), [](const std::string&) {}, {}, {}};
  auto bound = listener::listen(s->path, 0, std::move(setup));
  if (!bound.ok()) return nullptr;
  s->bound = std::move(bound).value();
  return s;
}

// Sorts the caller's samples in place and takes the one at the truncated index, with no
// interpolation: of 5000 samples, p50 is index 2499 and p99 is index 4949. The vector must hold at
// least one sample, since size() - 1 wraps on an empty one.
double percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// Runs one client against a listener of its own. `ask` gets the socket path and returns whether
// the reply was good; the first bad reply ends the benchmark with an error and no figures, so a
// percentile never mixes in failed connections.
template <class Ask>
void connections(benchmark::State& state, const char* what, Ask ask) {
  auto s = serve();
  if (!s) return state.SkipWithError("no listener");
  std::vector<double> us;
  us.reserve(kConnections);
  for (auto _ : state) {
    for (int i = 0; i < kConnections; ++i) {
      platform::Stopwatch watch;
      if (!ask(s->path)) return state.SkipWithError("no reply");
      us.push_back(static_cast<double>(watch.nanos()) / 1000.0);
    }
  }
  const double p50 = percentile(us, 0.5);
  const double p99 = percentile(us, 0.99);
  state.counters["p50_us"] = p50;
  std::printf("%s: p50 %.1f us (goal <= 300 us), p99 %.1f us over %zu connections\n", what, p50, p99, us.size());
}

void BM_CapabilitiesConnectRequestCloseTestsClient(benchmark::State& state) {
  connections(state, "op 15, connect + request + close (tests' client)",
              [](const std::string& path) { return testing::daemon_request(path, 15).ok(); });
}

void BM_CapabilitiesConnectRequestCloseAppClient(benchmark::State& state) {
  // The client is a temporary inside the timed call, so making and destroying it count in each
  // sample.
  connections(state, "op 15, connect + request + close (app's client)", [](const std::string& path) {
    return app::DaemonClient(path, 30).request(app::DaemonOp::capabilities).ok();
  });
}

// The built daemon serving n drives over a temporary home, until the end of the benchmark.
struct RealDaemon {
  // Declared first because `places` and the constructor both read its path.
  testing::TempDir home{"bench-app-poll"};
  platform::Places places = platform::Places::for_home(home.path());
  pid_t pid = -1;
  explicit RealDaemon(int n) {
    const std::string drives = home.join("drives");
    const std::string stage = home.join("stage");
    ::mkdir(drives.c_str(), 0700);
    ::mkdir(stage.c_str(), 0700);
    for (int i = 0; i < n; ++i) {
      const std::string root = drives + "/drive-" + std::to_string(i);
      ::mkdir(root.c_str(), 0700);
      // Each drive gets a different key character, 'a' for drive 0 up to 'p' for drive 15.
      testing::bare_drive_key(root, static_cast<char>('a' + i));
    }
    // HOME is the same directory `places` was made for, which is how the client's socket path and
    // the daemon's come to agree.
    pid = testing::spawn_program({PELKOS_DAEMON_PATH},
                                 {"HOME=" + home.path(), "PATH=/usr/bin:/bin", "PELKOS_STAGE_DIRS=" + stage,
                                  "PELKOS_DRIVES_DIR=" + drives},
                                 home.path(), home.join("daemon.err"));
  }
  ~RealDaemon() {
    // The check matters: kill with -1 would signal every process this user may signal. The wait
    // reaps the child before `home` is destroyed, so the daemon is no longer using the directory.
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Waits (a minute at most) until the drive list holds all n drives.
  bool ready(const app::DaemonClient& client, size_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A refused request or a short list is expected while the daemon starts, and is tried again
    // after 20 ms. The deadline is checked only between attempts, so a request under way when it
    // passes still counts if its list is full.
    while (std::chrono::steady_clock::now() < until) {
      auto reply = client.request(app::DaemonOp::drives);
      if (reply.ok()) {
        auto list = app::decodeDriveList(*reply);
        if (list && list->size() == n) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

void BM_DriveListPoll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RealDaemon daemon(n);
  if (daemon.pid <= 0) return state.SkipWithError("the daemon did not start");
  const app::DaemonClient client(daemon.places.daemon_socket(), 30);
  if (!daemon.ready(client, static_cast<size_t>(n))) return state.SkipWithError("the drives did not all open");
  std::vector<double> ms;
  ms.reserve(kPolls);
  for (auto _ : state) {
    for (int i = 0; i < kPolls; ++i) {
      // The span covers the five requests, one after another, and the decoding of the first four
      // replies; the keys reply is only checked for success.
      platform::Stopwatch watch;
      auto drives = client.request(app::DaemonOp::drives);
      auto reach = client.request(app::DaemonOp::reach);
      auto refusals = client.request(app::DaemonOp::refusals);
      auto published = client.request(app::DaemonOp::refusedPublications);
      auto keys = client.request(app::DaemonOp::driveKeys);
      // Checked before any reply is dereferenced below.
      if (!drives.ok() || !reach.ok() || !refusals.ok() || !published.ok() || !keys.ok()) {
        return state.SkipWithError("a poll request failed");
      }
      const bool decoded = app::decodeDriveList(*drives) && app::decodeReachList(*reach) &&
                           app::decodeRefusalTallies(*refusals) && app::decodeRefusedPublications(*published);
      if (!decoded) return state.SkipWithError("a poll reply did not decode");
      benchmark::DoNotOptimize(keys);
      ms.push_back(static_cast<double>(watch.nanos()) / 1e6);
    }
  }
  const double p50 = percentile(ms, 0.5);
  const double p99 = percentile(ms, 0.99);
  state.counters["p50_ms"] = p50;
  std::printf("drive-list poll (ops 8, 9, 36, 49, 39), %d drive(s): p50 %.2f ms (goal <= 2 ms at 16), p99 %.2f ms "
              "over %zu polls\n",
              n, p50, p99, ms.size());
}

void BM_DecodeSearchReply1000(benchmark::State& state) {
  // The body is built once, outside the timed loop: a 64-bit and a 32-bit count, both 1000, then
  // the hits, named report-0.pdf to report-999.pdf.
  wire::Bytes body;
  wire::put_u64(body, 1000);
  wire::put_u32(body, 1000);
  for (uint64_t i = 0; i < 1000; ++i) {
    wire::put_search_hit(body, {i + 1, 1, 4096 * i, 1700000000000 + i, 0x0C, "report-" + std::to_string(i) + ".pdf"});
  }
  size_t hits = 0;
  for (auto _ : state) {
    auto page = app::decodeSearchReply(body);
    // A failed decode leaves 0 here, so the check after the loop catches it without stopping the
    // timing.
    hits = page ? page->hits.size() : 0;
    benchmark::DoNotOptimize(page);
  }
  if (hits != 1000) return state.SkipWithError("the reply did not decode");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

}  // namespace

BENCHMARK(BM_CapabilitiesConnectRequestCloseTestsClient)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapabilitiesConnectRequestCloseAppClient)->Iterations(1)->Unit(benchmark::kMillisecond);
// The argument is the number of drives, read back as range(0).
BENCHMARK(BM_DriveListPoll)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
// No fixed iteration count here: one decode is the unit timed, and the library chooses how many to
// run.
BENCHMARK(BM_DecodeSearchReply1000)->Unit(benchmark::kMicrosecond);
