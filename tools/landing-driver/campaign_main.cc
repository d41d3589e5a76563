// pelkos-landing-crash: the kill campaign of the SMB adapter's landing of saves. It runs the built
// pelkos-daemon over a temporary home (as the adapter's tests serve it) and the landing driver as
// child processes, and kills them with SIGKILL at random moments while the driver saves: the
// driver KILLS times and the daemon KILLS times (a third of the rounds kill both, the daemon first
// and the driver while the daemon is down). It restarts what it killed (both in a random order),
// and ends the round as every kill campaign does (tools/campaign/rounds.h): settled, then
// checked. A fault is said once, in the round that first found it.
//
// Usage: pelkos-landing-crash DAEMON DRIVER [KILLS] [SEED] [LARGEST_MIB]. Prints one line per
// round, a line of what the rounds met (resumed saves, lost answers, staged prefixes reused...)
// and a last line "N passed, M failed"; exits 1 when a check failed. The driver's output and
// errors and the daemon's log are kept in a folder named at the start when a check failed.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "tools/campaign/campaign_args.h"
#include "tools/campaign/rounds.h"

int main(int argc, char** argv) {
  using namespace pelk::campaign;
  const auto args = campaign_args(argc, argv, "pelkos-landing-crash", 300);
  if (!args) return 2;
  ::signal(SIGPIPE, SIG_IGN);
  const int kills = args->kills;
  const uint64_t seed = args->seed;
  const uint64_t largest = args->largest;
  std::mt19937_64 rng(seed);

  RoundsSetup setup{"landing", args->daemon_path, args->driver_path, {std::to_string(largest), std::to_string(rng())}};
  auto started = Rounds::start(std::move(setup));
  if (!started) {
    std::printf("%s\n", started.error().c_str());
    return 1;
  }
  Rounds& r = **started;
  std::printf("seed %llu, %d kills of each, saves up to %llu MiB; logs in %s\n", static_cast<unsigned long long>(seed),
              kills, static_cast<unsigned long long>(largest >> 20), r.logs().c_str());
  std::fflush(stdout);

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

    r.driver().tell("go");
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 3000));
    if (kill_daemon) r.served().kill();
    if (kill_driver && kill_daemon) std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 1500));
    if (kill_driver) r.driver().kill();

    const bool driver_first = kill_driver && rng() % 2 == 0;
    bool driver_up = true;
    if (driver_first) driver_up = r.restart_driver();
    if (kill_daemon && !r.restart_daemon(round)) break;
    if (kill_driver && !driver_first) driver_up = r.restart_driver();
    if (!driver_up) {
      std::printf("round %d: the driver did not start again\n", round);
      r.count_failed();
      break;
    }
    r.settle_and_check(round, kill_driver && kill_daemon ? "both" : kill_driver ? "the driver" : "the daemon");
  }
  // What the rounds met, from the lines the adapter and the daemon said along the way.
  const std::string by_driver = r.driver_said();
  const std::string by_daemon = r.daemon_said();
  std::printf("met: %zu resumed save(s), %zu lost answer(s), %zu save(s) answered as already on the drive, %zu "
              "staged prefix(es) reused, %zu commit(s) taken up where a stopped one left off\n",
              count_of(by_driver, "that an earlier run answered at CLOSE and had not landed"),
              count_of(by_driver, "pelkos-smb: the outcome of committing "),
              count_of(by_daemon, " is already on the drive: "), count_of(by_daemon, " staged by session "),
              count_of(by_daemon, " takes up the commit of "));
  return r.finish();
}
