// The drive list and the mounts' watch, measured on the GUI thread's event loop.
// - One poll of the drive list against the built pelkos-daemon serving 1 and 16 drives, applied:
//   operations 8, 9 and 36 on the fleet socket, operation 49 on each drive's own socket, operation
//   39, the refused names' file, then the merge, the reachability, the notes and the notifiers.
//   Goal: p50 <= 5 ms at 16 drives.
// - One watch pass over 16 mounted drives: each mount's state read again and the loopback server
//   asked whether it listens (a real connect to a listener of the bench's own), until every watch
//   sleeps again.
// - The drives' states read again as the tray or the window opens, with 2 and 16 drives, from this
//   machine's own mount table: once for all of them (Drives::refreshMountStates, what opening
//   does) beside once per drive (what opening did). Goal: no more at 16 drives than at 2 but for
//   the rows themselves.
// Mounting itself stays scripted: nothing is mounted. Goals, not gates.
#include <arpa/inet.h>
#include <fcntl.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/adapter_probe.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/mount_rules.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "platform/clock.h"
#include "platform/drive_id.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "bench/app/served_drives.h"
#include "smb/adapter/testing/served_daemon.h"

namespace {

using namespace pelk;
using namespace pelk::mounting;
namespace fixture = pelk::mounting::testing;

using pelk::bench::Spread;
using pelk::bench::spreadOf;

void BM_DrivesPollApplied(benchmark::State& state) {
  const int drives_served = static_cast<int>(state.range(0));
  constexpr int kPolls = 200;
  smb::adapter::testing::ServedDaemon served(PELKOS_DAEMON_PATH, {.real_disk = true});
  std::unique_ptr<app::DaemonClient> served_fleet;
  if (const std::string why = pelk::bench::serveDrives(served, drives_served, served_fleet); !why.empty())
    return state.SkipWithError(why.c_str());
  const app::DaemonClient& fleet = *served_fleet;

  fixture::ScriptedSurroundings around;
  desktop::Defaults defaults(around.home.path() + "/defaults.json");
  fixture::RecordingCentre centre;
  Notifiers notifiers(centre, defaults, {[&] { return around.clock->nowNanos(); }, platform::wall_millis});
  Drives drives(fixture::overServedDaemon(around, defaults, notifiers, fleet, served.home()));
  // The first poll makes the mounts and asks every drive's names to fix; the measured ones do not.
  if (!fixture::pollAndSettle(drives, *around.clock) || drives.mounts().size() != size_t(drives_served)) {
    return state.SkipWithError("the first poll did not make every mount");
  }

  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kPolls; ++i) {
      bool done = false;
      auto c = QObject::connect(&drives, &Drives::polled, [&] { done = true; });
      platform::Stopwatch watch;
      drives.refresh();
      fixture::spinUntil([&] { return done; });
      ms.push_back(watch.millis());
      QObject::disconnect(c);
    }
  }
  // The requests and the file read alone, on this thread, for where the time goes.
  std::vector<std::string> known;
  for (const DriveMount* m : drives.mounts()) known.push_back(m->id());
  const ClientOn clientOn = daemonClients();
  const auto group = platform::Places::for_home(served.home()).group();
  std::vector<double> asked;
  for (int i = 0; i < kPolls; ++i) {
    platform::Stopwatch watch;
    benchmark::DoNotOptimize(askDrives(fleet, known, clientOn, group, around.places.nameRefusals()));
    asked.push_back(watch.millis());
  }
  const Spread spread = spreadOf(ms);
  const Spread alone = spreadOf(asked);
  state.counters["p50_ms"] = spread.p50;
  state.counters["p99_ms"] = spread.p99;
  state.counters["asked_p50_ms"] = alone.p50;
  std::printf("drive list poll applied, %d drive(s): p50 %.2f ms%s, p99 %.2f ms over %zu polls; its %d requests "
              "alone: p50 %.2f ms\n",
              drives_served, spread.p50, drives_served == 16 ? " (goal <= 5 ms)" : "", spread.p99, ms.size(),
              4 + drives_served, alone.p50);
}
BENCHMARK(BM_DrivesPollApplied)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// A listener on an ephemeral loopback port, standing for the SMB server's.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
  // Takes the connections the probes made, so the queue never fills.
  void drain() const {
    for (;;) {
      const int c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (c < 0) return;
      ::close(c);
    }
  }
};

void BM_WatchPass16Mounts(benchmark::State& state) {
  constexpr int kMounts = 16;
  constexpr int kPasses = 100;
  Listener server;
  if (server.port == 0) return state.SkipWithError("no loopback listener");
  ::fcntl(server.fd, F_SETFL, O_NONBLOCK);
  fixture::ScriptedSurroundings around;
  std::vector<std::pair<std::string, std::string>> shares;
  for (int i = 0; i < kMounts; ++i) {
    std::string id = "01hzx3q9k7abcdefghjkmnpq";
    id += platform::kDriveIdAlphabet[size_t(i) / 8];
    id += platform::kDriveIdAlphabet[size_t(i) % 32];
    shares.push_back({id, "Drive " + std::to_string(i)});
    around.listed.push_back(platform::mount_root() + "/" + id);
  }
  around.setShares(shares);
  MountServices services = around.services();
  const int port = server.port;
  services.adapterListening = [port] { return adapterListening("127.0.0.1", port); };
  std::vector<std::unique_ptr<SmbMount>> mounts;
  std::vector<CancelToken> watches;
  for (const auto& [id, name] : shares) {
    mounts.push_back(std::make_unique<SmbMount>(id, name, services));
    watches.push_back(newCancelToken());
    mounts.back()->watch(watches.back());
  }
  auto allAsleep = [&] { return around.clock->sleeping() == size_t(kMounts); };
  if (!fixture::spinUntil(allAsleep)) return state.SkipWithError("the first passes did not end");
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kPasses; ++i) {
      platform::Stopwatch watch;
      around.clock->advance(5000);
      fixture::spinUntil([&] { return around.clock->sleeping() == 0; });
      fixture::spinUntil(allAsleep);
      ms.push_back(watch.millis());
      server.drain();
    }
  }
  for (auto& w : watches) w->cancel();
  backgroundPool().waitForDone();
  QCoreApplication::processEvents();
  const Spread spread = spreadOf(ms);
  state.counters["p50_ms"] = spread.p50;
  std::printf("watch pass over %d mounted drives (state read, loopback connect): p50 %.2f ms, p99 %.2f ms over %zu "
              "passes\n",
              kMounts, spread.p50, spread.p99, ms.size());
}
BENCHMARK(BM_WatchPass16Mounts)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpeningReadsDriveStates(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  constexpr int kOpenings = 200;
  fixture::ScriptedSurroundings around;
  std::vector<std::pair<std::string, std::string>> shares;
  for (int i = 0; i < count; ++i) {
    std::string id = "01hzx3q9k7abcdefghjkmnpq";
    id += platform::kDriveIdAlphabet[size_t(i) / 8];
    id += platform::kDriveIdAlphabet[size_t(i) % 32];
    shares.push_back({id, "Drive " + std::to_string(i)});
  }
  around.setShares(shares);
  MountServices services = around.services();
  // The machine's own mount table and mount root, as the live program reads them.
  services.suitePaths = [port = smbPort(around.places)] { return liveSuiteMountPaths(port); };
  std::vector<std::unique_ptr<SmbMount>> mounts;
  for (const auto& [id, name] : shares) mounts.push_back(std::make_unique<SmbMount>(id, name, services));
  std::vector<double> once, each;
  for (auto _ : state) {
    for (int i = 0; i < kOpenings; ++i) {
      platform::Stopwatch a;
      const std::vector<std::string> suite = services.suitePaths();
      for (auto& m : mounts) m->refreshState(suite);
      once.push_back(a.millis());
      platform::Stopwatch b;
      for (auto& m : mounts) m->refreshState();
      each.push_back(b.millis());
    }
  }
  const Spread now = spreadOf(once), before = spreadOf(each);
  state.counters["once_p50_ms"] = now.p50;
  state.counters["each_p50_ms"] = before.p50;
  std::printf("drive states read as the tray opens, %d drive(s): the mount table read once p50 %.3f ms (p99 %.3f), "
              "once per drive p50 %.3f ms (p99 %.3f) over %d openings\n",
              count, now.p50, now.p99, before.p50, before.p99, kOpenings);
}
BENCHMARK(BM_OpeningReadsDriveStates)->Arg(2)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
