// pelkos-file-crash: the kill campaign of the SMB adapter's file handles. It runs the built
// pelkos-daemon over a temporary home and the file driver as child processes; in each round it
// lets the driver save, waits for the CLOSE of one of the next saves to begin (the first, second
// or third promised after the round began) and kills the daemon with SIGKILL a random moment into
// it (up to 10 ms plus 20 ms per MiB of the save), leaves it down up to a second while the driver
// goes on, serves it again and ends the round as every kill campaign does (tools/campaign/
// rounds.h): settled, then checked, with what became of each closed save (outcome_check.h). A
// fault is said once, in the round that first found it.
//
// Usage: pelkos-file-crash DAEMON DRIVER [KILLS] [SEED] [LARGEST_MIB]: KILLS rounds (200 by
// default), saves of 1 KiB to LARGEST_MIB MiB (200 by default). Prints one line per round, a line
// of what the rounds met and a last line "N passed, M failed"; exits 1 when a check failed. The
// driver's output and errors and the daemon's log are kept in a folder named at the start when a
// check failed.
#include <signal.h>

#include <fmt/format.h>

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
#include "tools/file-driver/outcome_check.h"

int main(int argc, char** argv) {
  using namespace pelk;
  using namespace pelk::campaign;
  using Clock = std::chrono::steady_clock;
  const auto args = campaign_args(argc, argv, "pelkos-file-crash", 200);
  if (!args) return 2;
  ::signal(SIGPIPE, SIG_IGN);
  const int kills = args->kills;
  const uint64_t seed = args->seed;
  const uint64_t largest = args->largest;
  std::mt19937_64 rng(seed);

  RoundsSetup setup{"file", args->daemon_path, args->driver_path, {std::to_string(largest), std::to_string(rng())}};
  auto started = Rounds::start(std::move(setup));
  if (!started) {
    std::printf("%s\n", started.error().c_str());
    return 1;
  }
  Rounds& r = **started;
  std::printf("seed %llu, %d kills of the daemon, saves up to %llu MiB; logs in %s\n",
              static_cast<unsigned long long>(seed), kills, static_cast<unsigned long long>(largest >> 20),
              r.logs().c_str());
  std::fflush(stdout);

  file_campaign::OutcomeCheck outcomes(r.folder());
  for (int round = 0; round < kills; ++round) {
    r.driver().tell("go");
    const uint64_t victim_at = r.heard().promised() + rng() % 3;
    std::string killed = "the daemon";
    if (auto victim = r.heard().wait_promised(victim_at, Clock::now() + std::chrono::minutes(2))) {
      const uint64_t into_ms = rng() % (10 + 20 * (victim->size >> 20) + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(into_ms));
      killed = fmt::format("the daemon {} ms into the CLOSE of save {} ({} bytes)", into_ms, victim->key, victim->size);
    } else {
      killed = "the daemon, no CLOSE having begun within two minutes";
    }
    r.served().kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 1000));
    if (!r.restart_daemon(round)) break;
    r.settle_and_check(round, killed, [&](std::vector<std::string>& failures) {
      outcomes.check(r.heard().saves(), r.daemon_said(), failures);
    });
  }
  // What the rounds met, from the lines the adapter and the daemon said along the way.
  const std::string by_driver = r.driver_said();
  const std::string by_daemon = r.daemon_said();
  std::printf("met: %zu CLOSE(s) whose commit got no answer, %zu refused before anything was written, %zu not made "
              "safe, %zu landing retries, %zu save(s) answered as already on the drive, %zu staged prefix(es) "
              "reused\n",
              count_of(by_driver, " on CLOSE got no answer"), count_of(by_driver, "pelkos-smb: SAVE LOST: "),
              count_of(by_driver, "pelkos-smb: SAVE NOT SAFE: "), count_of(by_driver, " and it is tried again in "),
              count_of(by_daemon, " is already on the drive: "), count_of(by_daemon, " staged by session "));
  return r.finish();
}
