// The supervisor's bookkeeping of the units it runs, apart from processes and sockets: a verb
// comes in as an argument list and leaves as a reply (status and the lines systemctl would print);
// a child's exit and the passing of time come in as calls. A unit that ends is started again by
// its Restart rule after RestartSec, unless its exit code is in RestartPreventExitStatus
// ("on-failure" leaves alone a clean end: exit 0, or SIGHUP, SIGINT, SIGTERM or SIGPIPE); more
// than StartLimitBurst starts within StartLimitIntervalSec leave it failed with the result
// "start-limit-hit" until reset-failed. A program that cannot start counts as an exit with status
// 203, as systemd's own spawn failure does. A unit whose file has gone since it was enabled stays
// enabled and reads LoadState "not-found".
// Verbs: enable [--now] <file>, disable [--now] <unit> (without --now: enabled or disabled only,
// nothing started or stopped), show -p <names> [--value] <unit>, restart <unit>, reset-failed <unit>.
// Thread-safety: confined to the thread that runs the supervisor's loop.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tools/pelkos-supervisor/unit_file.h"

namespace pelk::supervisor {

inline constexpr int kSpawnFailedStatus = 203;

// How children start and stop; the real one spawns processes, tests count calls.
class Children {
 public:
  virtual ~Children() = default;
  // The child's pid, or none with the system's description of the failure.
  virtual std::optional<pid_t> start(const UnitSpec& spec, std::string& failure) = 0;
  // Ends the child and waits for it; answers its wait status.
  virtual int stop(pid_t pid) = 0;
};

struct Reply {
  int status = 0;
  std::string out;
  std::string err;
};

class Supervisor {
 public:
  Supervisor(Children& children, platform::NanosClock clock) : children_(children), clock_(std::move(clock)) {}

  Reply command(const std::vector<std::string>& args);
  // A child ended with this wait status.
  void childExited(pid_t pid, int wait_status);
  // Starts the units whose restart is due.
  void tick();
  // When the next restart is due, on the clock.
  std::optional<int64_t> nextDue() const;
  // Ends every child (the supervisor is stopping).
  void stopAll();

 private:
  struct Unit {
    std::string file;
    UnitSpec spec;
    bool enabled = false;
    pid_t pid = 0;
    std::string active = "inactive";
    std::string sub = "dead";
    std::string result = "success";
    int exec_main_status = 0;
    std::optional<int64_t> due;
    std::deque<int64_t> starts;
  };

  Reply enable(const std::vector<std::string>& args);
  Reply disable(const std::vector<std::string>& args);
  Reply show(const std::vector<std::string>& args);
  Reply restart(const std::vector<std::string>& args);
  Reply resetFailed(const std::vector<std::string>& args);
  void start(Unit& u);
  void ended(Unit& u, int wait_status, bool restart_allowed);
  std::string property(const Unit* u, const std::string& name) const;

  Children& children_;
  platform::NanosClock clock_;
  std::map<std::string, Unit> units_;
};

}  // namespace pelk::supervisor
