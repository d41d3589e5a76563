// pelkos-landing-crash: the kill campaign of the SMB adapter's landing of saves. It runs the built
// pelkos-daemon over a temporary home (as the adapter's tests serve it) and the landing driver as
// child processes, and kills them with SIGKILL at random moments while the driver saves: the
// driver KILLS times and the daemon KILLS times (a third of the rounds kill both, the daemon first
// and the driver while the daemon is down). It restarts what it killed (both in a random order),
// asks the driver to pause, waits until the landings settled (the driver says it is idle and no
// intent is left), and then checks the drive, the daemon's log and the scratch folders
// (drive_check.h, scratch_check.h). A fault is said once, in the round that first found it.
//
// Usage: pelkos-landing-crash DAEMON DRIVER [KILLS] [SEED] [LARGEST_MIB]. Prints one line per
// round, a line of what the rounds met (resumed saves, lost answers, staged prefixes reused...)
// and a last line "N passed, M failed"; exits 1 when a check failed. The driver's output and
// errors and the daemon's log are kept in a folder named at the start when a check failed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/daemon_client.h"
#include "tools/landing-driver/drive_check.h"
#include "tools/landing-driver/drive_reader.h"
#include "tools/landing-driver/driver_child.h"
#include "tools/landing-driver/heard_saves.h"
#include "tools/landing-driver/one_save.h"
#include "tools/landing-driver/scratch_check.h"

namespace {

using namespace pelk;
using namespace pelk::landing;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 5;
constexpr auto kSettleWithin = std::chrono::seconds(180);

std::string say_victims(bool driver, bool daemon) {
  return driver && daemon ? "both" : driver ? "the driver" : "the daemon";
}

// A file made empty in the drive's root folder (op 11); its id.
Result<uint64_t, std::string> make_file(const std::string& socket, const std::string& name) {
  wire::Bytes body;
  wire::put_u64(body, 0);
  wire::put_u8(body, 0);
  wire::put_text(body, name);
  auto reply = testing::daemon_request(socket, 11, body);
  if (!reply) return Err(reply.error());
  if (reply->reply.kind != wire::kSuccess || reply->reply.body.size() < 8) return Err(reply->text());
  uint64_t id = 0;
  for (int i = 0; i < 8; ++i) id = (id << 8) | reply->reply.body[static_cast<size_t>(i)];
  return id;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

bool no_intent_in(const std::string& folder) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".land") return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pelkos-landing-crash DAEMON DRIVER [KILLS] [SEED] [LARGEST_MIB]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::string daemon_path = std::filesystem::absolute(argv[1]).string();
  const std::string driver_path = std::filesystem::absolute(argv[2]).string();
  const int kills = argc > 3 ? std::atoi(argv[3]) : 200;
  const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : std::random_device{}();
  const uint64_t largest = (argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 300) << 20;
  std::mt19937_64 rng(seed);

  const std::string logs = fmt::format("/tmp/pelkos-landing-crash-{}", ::getpid());
  std::filesystem::create_directories(logs);
  std::printf("seed %llu, %d kills of each, saves up to %llu MiB; logs in %s\n", static_cast<unsigned long long>(seed),
              kills, static_cast<unsigned long long>(largest >> 20), logs.c_str());
  std::fflush(stdout);

  smb::adapter::testing::ServedDaemon served(daemon_path);
  if (auto started = served.start(); !started) {
    std::printf("the daemon did not start: %s\n", started.error().c_str());
    return 1;
  }
  const std::string drive = served.drive_id();
  const std::string scratch_root = served.stage_dir() + "/scratch";
  const std::string folder = scratch_root + "/" + (drive.size() > 8 ? drive.substr(drive.size() - 8) : drive);
  const std::string support = served.home() + "/support";
  // The daemon's own log file only: what it also said on standard error would count twice.
  const std::string daemon_log = platform::Places::for_home(served.home()).daemon_log();
  ::mkdir(scratch_root.c_str(), 0700);
  ::mkdir(support.c_str(), 0700);

  DriveReader reader(served.drive_socket());
  std::vector<CampaignFile> files;
  for (int i = 1; i <= kFiles; ++i) {
    const std::string name = fmt::format("save-{}.bin", i);
    auto id = make_file(served.drive_socket(), name);
    auto made = id ? reader.item(*id) : Result<RootItem, std::string>(Err(id.error()));
    if (!made) {
      std::printf("%s cannot be made on the drive: %s\n", name.c_str(), made.error().c_str());
      return 1;
    }
    files.push_back(CampaignFile{DriveFile{*id, name}, made->version});
  }

  HeardSaves heard;
  std::vector<std::string> driver_argv = {driver_path,  served.drive_socket(), drive, scratch_root, support,
                                          std::to_string(largest), std::to_string(rng())};
  for (const CampaignFile& f : files) driver_argv.push_back(fmt::format("{}:{}", f.file.id, f.file.name));
  auto start_driver = [&] {
    return DriverChild::start(driver_argv, logs + "/driver.err", logs + "/driver.out",
                              [&heard](const std::string& line) { heard.hear(line); });
  };
  std::unique_ptr<DriverChild> driver = start_driver();
  if (!driver) {
    std::printf("the driver did not start from %s\n", driver_path.c_str());
    return 1;
  }

  std::set<std::string> said;
  int passed = 0, failed = 0;
  int driver_left = kills, daemon_left = kills;
  for (int round = 0; driver_left > 0 || daemon_left > 0; ++round) {
    bool kill_driver = false, kill_daemon = false;
    if (driver_left > 0 && daemon_left > 0 && rng() % 3 == 0) {
      kill_driver = kill_daemon = true;
    } else if (static_cast<int>(rng() % static_cast<uint64_t>(driver_left + daemon_left)) < driver_left) {
      kill_driver = true;
    } else {
      kill_daemon = true;
    }
    driver_left -= kill_driver;
    daemon_left -= kill_daemon;

    driver->tell("go");
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 3000));
    if (kill_daemon) served.kill();
    if (kill_driver && kill_daemon) std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 1500));
    if (kill_driver) driver->kill();

    const bool driver_first = kill_driver && rng() % 2 == 0;
    if (driver_first) driver = start_driver();
    if (kill_daemon) {
      if (auto started = served.start(); !started) {
        std::printf("round %d: the daemon did not serve again: %s\n", round, started.error().c_str());
        ++failed;
        break;
      }
    }
    if (kill_driver && !driver_first) driver = start_driver();
    if (!driver) {
      std::printf("round %d: the driver did not start again\n", round);
      ++failed;
      break;
    }

    const auto began = Clock::now();
    const uint64_t idles = heard.idles();
    driver->tell("pause");
    bool settled = heard.wait_idle(idles, began + kSettleWithin);
    while (settled && !no_intent_in(folder)) {
      if (Clock::now() > began + kSettleWithin) settled = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double took = std::chrono::duration<double>(Clock::now() - began).count();

    std::vector<std::string> failures;
    if (!settled) {
      failures.push_back(fmt::format("the landings did not settle within {} s of round {}", kSettleWithin.count(), round));
    }
    const std::string daemon_said = platform::read_file(daemon_log).value_or("");
    for (std::string& f : check_drive(reader, files, heard.saves(), daemon_said)) failures.push_back(std::move(f));
    // A driver built with a sanitizer says what it found on standard error.
    const std::string driver_said = platform::read_file(logs + "/driver.err").value_or("");
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer"}) {
      if (driver_said.find(report) != std::string::npos) {
        failures.push_back(fmt::format("the driver's standard error holds \"{}\" (in {}/driver.err)", report, logs));
      }
    }
    const ScratchFindings scratch = check_scratch(scratch_root, folder, driver->pid());
    for (const std::string& f : scratch.failures) failures.push_back(f);
    size_t fresh = 0;
    for (const std::string& f : failures) {
      if (!said.insert(f).second) continue;
      ++fresh;
      std::printf("round %d: %s\n", round, f.c_str());
    }
    if (fresh == 0) {
      ++passed;
    } else {
      ++failed;
    }
    std::printf("round %d (killed %s): %llu saves acknowledged so far, settled in %.1f s, %zu lone and %zu parked "
                "copies, %zu new problem(s)\n",
                round, say_victims(kill_driver, kill_daemon).c_str(), static_cast<unsigned long long>(heard.acked()),
                took, scratch.lone, scratch.parked, fresh);
    std::fflush(stdout);
  }
  if (driver) driver->kill();
  // What the rounds met, from the lines the adapter and the daemon said along the way.
  const std::string said_by_driver = platform::read_file(logs + "/driver.err").value_or("");
  const std::string said_by_daemon = platform::read_file(daemon_log).value_or("");
  std::printf("met: %zu resumed save(s), %zu lost answer(s), %zu save(s) answered as already on the drive, %zu "
              "staged prefix(es) reused, %zu commit(s) taken up where a stopped one left off\n",
              count_of(said_by_driver, "that an earlier run answered at CLOSE and had not landed"),
              count_of(said_by_driver, "pelkos-smb: the outcome of committing "),
              count_of(said_by_daemon, " is already on the drive: "),
              count_of(said_by_daemon, " staged by session "), count_of(said_by_daemon, " takes up the commit of "));
  (void)platform::replace_file(logs + "/daemon.log", served.log());
  served.kill();
  if (failed == 0) std::filesystem::remove_all(logs);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
