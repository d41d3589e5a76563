// A drive share through the share backend beside smbd, both on tmpfs (/dev/shm) and both reached on
// loopback by the same clients: smbclient `put` and `get` of a 1 GiB random file (MiB/s, and for
// the drive the seconds until the save has landed too), 1,000 sequential 4 KiB saves through
// impacket (create over, write, close; p50 and p99), and smbclient `ls` of a folder of 10,000
// entries. The drive side is the built daemon over a temporary home on tmpfs with the backend on
// the server core in this process; smbd runs as a child with a private configuration on a free
// port, serving a tmpfs folder. Each figure is the median of SMB_BENCH_RUNS runs (3), printed
// beside smbd's with the ratio (ours / smbd's); SMB_BENCH_MB sets the big file's size (1024).
// Goals, not gates.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include "platform/paths.h"
#include "smb/adapter/backend/testing/drive_share.h"
#include "smb/adapter/service/testing/notify_server.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/loopback_port.h"
#include "testing/temp_dir.h"
#include "bench/smb/smb_client_runs.h"

namespace {

using namespace pelk;
using namespace pelk::smb::adapter;
using namespace pelk::smb::adapter::testing;
using namespace pelk::bench_smb;

constexpr int kSaves = 1000;
constexpr int kSmall = 4096;
constexpr int kEntries = 10'000;
constexpr const char* kOurShare = "drive";
constexpr const char* kTheirShare = "Work";

bool listens(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// smbd as a child: its state, its share and its configuration in a folder of its own, the user
// "bench" mapped to root with the notify server's password.
class Smbd {
 public:
  bool start(const std::string& share_dir) {
    port_ = static_cast<uint16_t>(pelk::testing::free_loopback_port());
    for (const char* d : {"private", "lock", "state", "cache", "pid", "ncalrpc", "log"})
      ::mkdir(work_.join(d).c_str(), 0700);
    std::ifstream in(SMBD_CONF_TEMPLATE);
    std::stringstream text;
    text << in.rdbuf();
    std::string conf = text.str();
    auto fill = [&conf](const std::string& mark, const std::string& value) {
      for (size_t at; (at = conf.find(mark)) != std::string::npos;) conf.replace(at, mark.size(), value);
    };
    fill("@PORT@", std::to_string(port_));
    fill("@WORK@", work_.path());
    fill("@SHARE@", share_dir);
    conf_ = work_.write("smb.conf", conf);
    work_.write("username.map", std::string("root = ") + kNotifyUser + "\n");
    const std::string pw = kNotifyPassword;
    if (!shell("printf '%s\\n%s\\n' '" + pw + "' '" + pw + "' | smbpasswd -c '" + conf_ + "' -s -a root")) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      // A session of its own: smbd ends its whole group when it stops, which must not be ours.
      ::setsid();
      const int log = ::open(work_.join("log/stdout").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execlp("smbd", "smbd", "--foreground", "--no-process-group", "-s", conf_.c_str(), nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      if (listens(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~Smbd() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  uint16_t port() const { return port_; }

 private:
  pelk::testing::TempDir work_{"smbd"};
  std::string conf_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// The drive share and smbd, stood up once for the whole program.
struct Bench : OnTmpfs {
  ServedDaemon daemon{PELKOS_DAEMON_PATH, ServedDaemon::Options{.real_disk = true}};
  pelk::testing::TempDir support{"backend-bench"};
  pelk::testing::TempDir theirs{"smbd-share"};
  pelk::testing::TempDir source{"source"};
  asio::thread_pool runtime{4};
  NotifyServer server;
  DriveShare ours;
  Smbd smbd;
  std::string failure;

  Bench() {
    if (auto started = daemon.start(); !started.ok()) {
      failure = "the daemon did not start: " + started.error();
      return;
    }
    DriveShareSetup setup{daemon.drive_socket(), kOurShare, support.path(), support.join("support/name-refusals")};
    auto stood = stand_up_drive_share(daemon, std::move(setup), runtime.get_executor());
    if (!stood.ok()) {
      failure = stood.error();
      return;
    }
    ours = std::move(stood).value();
    smb::Share served(kOurShare, ours.backend);
    served.user(kNotifyUser);
    if (!server.failure().empty() || !server.server()->config().add_share(std::move(served)).ok()) {
      failure = "the server core did not serve the drive: " + server.failure();
      return;
    }
    if (!smbd.start(theirs.path())) failure = "smbd did not start";
  }
  ~Bench() {
    server.stop();
    runtime.stop();
    runtime.join();
  }

  template <class T>
  T run(asio::awaitable<T> work) {
    std::promise<T> answer;
    auto ready = answer.get_future();
    asio::co_spawn(
        runtime, [&]() -> asio::awaitable<void> { answer.set_value(co_await std::move(work)); }, asio::detached);
    return ready.get();
  }

  std::string smbclient(uint16_t port, const char* share, const std::string& commands) const {
    return "smbclient //127.0.0.1/" + std::string(share) + " -p " + std::to_string(port) + " -m SMB3 -U " +
           kNotifyUser + "%" + kNotifyPassword + " -c '" + commands + "'";
  }
  std::string ours_client(const std::string& commands) const { return smbclient(server.port(), kOurShare, commands); }
  std::string theirs_client(const std::string& commands) const {
    return smbclient(smbd.port(), kTheirShare, commands);
  }

  // The item at the root of the drive called `name`, or none.
  std::optional<Item> at_root(const std::string& name) {
    auto found = run(ours.link->child(0, name));
    return found.ok() ? *found : std::nullopt;
  }
  // Waits until no save of the file is landing any more.
  void landed(uint64_t id) {
    for (;;) {
      std::shared_ptr<Landing> landing = ours.link->landing(id);
      if (!landing) return;
      (void)run(landing->over());
    }
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

void print_row(const std::string& label, double ours, double theirs) {
  std::printf("%-58s %10.2f %10.2f %8.2fx\n", label.c_str(), ours, theirs, theirs > 0 ? ours / theirs : 0);
  std::fflush(stdout);
}

void header() {
  std::printf("%-58s %10s %10s %9s\n", ("median of " + std::to_string(runs()) + " runs").c_str(), "drive", "smbd",
              "ratio");
}

void BM_GetAndPutOneGiB(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  const std::string big = b.source.join("big.bin");
  write_random_file(big, big_mib(), 11);
  const double mib = static_cast<double>(big_mib());
  const std::string size = std::to_string(big_mib()) + " MiB";
  std::vector<double> put_ours, landed_ours, put_theirs, get_ours, get_theirs;
  for (auto _ : state) {
    for (int r = 0; r < runs(); ++r) {
      std::string said;
      auto start = std::chrono::steady_clock::now();
      if (!shell(b.ours_client("put " + big + " big.bin"), &said)) return state.SkipWithError(said.c_str());
      put_ours.push_back(mib / seconds_since(start));
      if (auto item = b.at_root("big.bin")) b.landed(item->id);
      landed_ours.push_back(mib / seconds_since(start));

      start = std::chrono::steady_clock::now();
      if (!shell(b.theirs_client("put " + big + " big.bin"), &said)) return state.SkipWithError(said.c_str());
      put_theirs.push_back(mib / seconds_since(start));

      start = std::chrono::steady_clock::now();
      if (!shell(b.ours_client("get big.bin /dev/null"), &said)) return state.SkipWithError(said.c_str());
      get_ours.push_back(mib / seconds_since(start));

      start = std::chrono::steady_clock::now();
      if (!shell(b.theirs_client("get big.bin /dev/null"), &said)) return state.SkipWithError(said.c_str());
      get_theirs.push_back(mib / seconds_since(start));
    }
  }
  header();
  print_row("smbclient put " + size + " (MiB/s, to CLOSE answered)", median(put_ours), median(put_theirs));
  print_row("smbclient put " + size + " (MiB/s, until landed on the drive)", median(landed_ours), median(put_theirs));
  print_row("smbclient get " + size + " (MiB/s)", median(get_ours), median(get_theirs));
  state.counters["put_MiBps"] = median(put_ours);
  state.counters["put_landed_MiBps"] = median(landed_ours);
  state.counters["get_MiBps"] = median(get_ours);
  state.counters["smbd_put_MiBps"] = median(put_theirs);
  state.counters["smbd_get_MiBps"] = median(get_theirs);
}
BENCHMARK(BM_GetAndPutOneGiB)->Iterations(1)->Unit(benchmark::kSecond);

// The save times impacket's run printed, one per line.
std::vector<double> saves(uint16_t port, const char* share, std::string& said) {
  return impacket_saves(SAVES_SCRIPT, port, share, kNotifyUser, kNotifyPassword, kSaves, kSmall, said);
}

void BM_SmallSavesThroughImpacket(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    std::string said;
    ours = saves(b.server.port(), kOurShare, said);
    if (ours.size() != kSaves) return state.SkipWithError(said.c_str());
    theirs = saves(b.smbd.port(), kTheirShare, said);
    if (theirs.size() != kSaves) return state.SkipWithError(said.c_str());
  }
  std::printf("%-58s %10s %10s %9s\n", "1,000 sequential 4 KiB saves, impacket", "drive", "smbd", "ratio");
  print_row("p50 (ms)", percentile(ours, 0.5), percentile(theirs, 0.5));
  print_row("p99 (ms)", percentile(ours, 0.99), percentile(theirs, 0.99));
  state.counters["p50_ms"] = percentile(ours, 0.5);
  state.counters["p99_ms"] = percentile(ours, 0.99);
  state.counters["smbd_p50_ms"] = percentile(theirs, 0.5);
  state.counters["smbd_p99_ms"] = percentile(theirs, 0.99);
}
BENCHMARK(BM_SmallSavesThroughImpacket)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ListingTenThousandEntries(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  auto folder = b.run(b.ours.link->create(0, true, "many"));
  if (!folder.ok()) return state.SkipWithError("could not make the folder");
  const std::string theirs_dir = platform::join(b.theirs.path(), "many");
  ::mkdir(theirs_dir.c_str(), 0755);
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "entry-" + std::to_string(100000 + i);
    if (!b.run(b.ours.link->create(*folder, false, name)).ok()) return state.SkipWithError("could not make an entry");
    ::close(::open(platform::join(theirs_dir, name).c_str(), O_CREAT | O_WRONLY, 0644));
  }
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    for (int r = 0; r < runs(); ++r) {
      std::string said;
      auto start = std::chrono::steady_clock::now();
      if (!shell(b.ours_client("ls many/*"), &said)) return state.SkipWithError(said.c_str());
      ours.push_back(seconds_since(start));
      if (said.find("entry-" + std::to_string(100000 + kEntries - 1)) == std::string::npos)
        return state.SkipWithError("the listing lacks the last entry");
      start = std::chrono::steady_clock::now();
      if (!shell(b.theirs_client("ls many/*"), &said)) return state.SkipWithError(said.c_str());
      theirs.push_back(seconds_since(start));
    }
  }
  header();
  print_row("smbclient ls of 10,000 entries (s)", median(ours), median(theirs));
  state.counters["ls_s"] = median(ours);
  state.counters["smbd_ls_s"] = median(theirs);
}
BENCHMARK(BM_ListingTenThousandEntries)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
