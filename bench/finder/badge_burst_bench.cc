// pelk-finder's host asked for the badges of a folder of 500 files at once, as the file manager asks
// when it opens the folder: the time from the first request to the 500th badge back over the
// module's socket, and how many listings of the folder the drive was asked for (goal: one listing,
// every badge within 1 s). The drive is the scripted one the host's tests use, so the figure is the
// host's own cost. A goal, not a gate.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>

#include "extensions/finder/program/finder_host.h"
#include "extensions/finder/testing/scripted_drive.h"

namespace {

using namespace pelk;
using namespace pelk::finder;
using Drive = finder::testing::ScriptedDrive;

constexpr int kFiles = 500;
constexpr uint8_t kResident = 0x08;
const std::string kRoot = "/run/pelk/0123456789abcdefghjkmnpqrs";
const std::string kRootUri = "file://" + kRoot;

QCoreApplication& app() {
  static int argc = 1;
  static char arg0[] = "bench_finder_badges";
  static char* argv[] = {arg0, nullptr};
  static QCoreApplication* made = new QCoreApplication(argc, argv);
  return *made;
}

// Reads whole lines the host sent until `count` lines that start with `prefix` have come.
size_t readLines(int fd, const std::string& prefix, size_t count, std::string& pending) {
  size_t seen = 0;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (seen < count && std::chrono::steady_clock::now() < bound) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    char bytes[65536];
    const ssize_t got = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got > 0) pending.append(bytes, static_cast<size_t>(got));
    for (size_t end; seen < count && (end = pending.find('\n')) != std::string::npos;) {
      if (pending.compare(0, prefix.size(), prefix) == 0) ++seen;
      pending.erase(0, end + 1);
    }
  }
  return seen;
}

void BM_FolderOfFiveHundred(benchmark::State& state) {
  app();
  double listings = 0, badges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Drive drive;
    std::string burst;
    for (uint64_t i = 0; i < kFiles; i++) {
      drive.put(0, Drive::File{i + 2, "f" + std::to_string(i), false, 10, kResident});
      burst += "request\t" + kRootUri + "/f" + std::to_string(i) + "\n";
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return state.SkipWithError("socketpair");
    HostInputs in;
    in.relayFd = pair[1];
    in.now = [] { return Seconds(1000); };
    in.timer = [](Seconds, std::function<void()>) {};
    in.drives = [] { return std::vector<Mount>{{kRoot, {"smb://127.0.0.1:14459/Work"}, "drive-jkmnpqrs.sock", false}}; };
    in.mountRoot = "/run/pelk";
    in.socketFolder = "/run/group";
    in.periodic = false;
    in.localSize = [](const std::string&) { return std::optional<uint64_t>(); };
    in.client = [&drive](const std::string&, Seconds) {
      return std::shared_ptr<const app::DaemonRequesting>(&drive, [](const app::DaemonRequesting*) {});
    };
    in.freeing = [](const std::string&) { return std::optional<app::Freeing>(); };
    in.log = [](bool, const std::string&) {};
    auto host = std::make_unique<FinderHost>(std::move(in));
    std::string pending;
    if (readLines(pair[0], "roots\t", 1, pending) != 1) return state.SkipWithError("no roots came");
    state.ResumeTiming();

    if (::write(pair[0], burst.data(), burst.size()) != static_cast<ssize_t>(burst.size())) {
      return state.SkipWithError("the burst was not written");
    }
    badges += static_cast<double>(readLines(pair[0], "badge\t", kFiles, pending));

    state.PauseTiming();
    listings += static_cast<double>(drive.asked(app::DaemonOp::list));
    host.reset();
    ::close(pair[0]);
    state.ResumeTiming();
  }
  state.counters["listings"] = benchmark::Counter(listings, benchmark::Counter::kAvgIterations);
  state.counters["badges"] = benchmark::Counter(badges, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FolderOfFiveHundred)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
