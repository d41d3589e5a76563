// The supervisor's note of what runs for a session, kept where a later session finds it: one file
// per process, named by its pid, in the person's state folder (`$XDG_STATE_HOME/pelkDrive/agents`):
// the process's start time (so a pid the system gave to another process since does not count),
// what it is (the supervisor itself, or the unit it runs), and the socket of the session it belongs
// to with that socket's identity. The runtime folder goes when the person logs out while processes
// are left running (logind's default), so the next start finds no supervisor there; from these
// notes it finds the supervisor and agents of the ended session and ends them before it starts any,
// so one set of agents runs per person. A process whose session's socket still stands, as it was
// bound, belongs to a live session (another runtime folder of the same person) and is left alone.
// Thread-safety: an AgentRecords is used by one thread; processes sharing the folder write only
// their own files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tools/pelkos-supervisor/session_watch.h"

namespace pelk::supervisor {

inline constexpr const char* kSupervisorRecord = "pelkos-supervisor";

struct AgentRecord {
  pid_t pid = 0;
  uint64_t started = 0;  // the process's start time, in clock ticks after boot (/proc/<pid>/stat)
  std::string what;      // kSupervisorRecord, or the unit's name
  std::string socket;    // the session's supervisor socket
  SocketIdentity identity;
};

// The start time of a live process of this user; none when there is no such process (a zombie
// counts as ended).
std::optional<uint64_t> processStarted(pid_t pid);

// How long an ended session's processes get to end after SIGTERM before SIGKILL, and how often
// the wait looks (a wait for processes that are not our children).
struct EndingPolicy {
  int64_t grace_nanos = 10'000'000'000;
  int64_t look_nanos = 10'000'000;
  platform::NanosClock clock = platform::monotonic_nanos;
  std::function<void(int64_t nanos)> sleep;  // none: the thread sleeps
};

class AgentRecords {
 public:
  // `folder` is made (0700, with its parents) on the first note.
  AgentRecords(std::string folder, std::string socket, SocketIdentity identity)
      : folder_(std::move(folder)), socket_(std::move(socket)), identity_(identity) {}

  // Notes a process of this session; a failure to write only loses the note (the reason is
  // answered for the log).
  std::optional<std::string> note(pid_t pid, const std::string& what);
  // The process ended: its note goes.
  void forget(pid_t pid);

  // Every note in the folder whose process still runs (its start time agrees).
  std::vector<AgentRecord> living() const;
  // The living ones whose session has ended: their socket is gone, or another stands in its place.
  std::vector<AgentRecord> ofEndedSessions() const;
  // Ends the processes of ended sessions, supervisors first (each stops its own agents on SIGTERM),
  // then agents they left; each gets SIGTERM and, after the grace, SIGKILL. Stale notes go.
  // Answers one line per process ended, for the log.
  std::vector<std::string> endEndedSessions(const EndingPolicy& policy = {}) const;

 private:
  std::string folder_;
  std::string socket_;
  SocketIdentity identity_;
};

}  // namespace pelk::supervisor
