// pelkos-supervisor's two sides. The server holds the flock of "supervisor.lock" in
// $XDG_RUNTIME_DIR/pelkDrive (one per session), listens on "supervisor.sock" beside it, hears
// only peers with its uid (SO_PEERCRED), runs the units' children and answers each verb. It notes
// itself and its children in the person's records folder, ends what an ended session left running
// before it answers, and stops its children and itself once its socket is gone from the runtime
// folder (the session has ended). A request
// is the argument count and each argument as a 32-bit little-endian length and its bytes; the
// reply is the status (32-bit), then the output and the error text, each with its length.
// The client sends its own command line and prints the reply; `enable` starts the server first
// when none answers.
// Thread-safety: each runs on the calling thread; the server until SIGTERM or SIGINT.
#pragma once

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "tools/pelkos-supervisor/supervisor.h"

namespace pelk::supervisor {

struct SupervisorPlaces {
  std::string socket;
  std::string lock;
};
SupervisorPlaces supervisorPlaces(const std::string& runtime_folder);

// Serves until a termination signal or the end of its session; answers the exit status (0, or 1
// when it could not start, the reason on standard error). Another server already holding the lock
// is not a failure. `records_folder` is $XDG_STATE_HOME/pelkDrive/agents (AgentRecords).
int serveSupervisor(const std::string& runtime_folder, const std::string& records_folder);

// Sends one request; none when no server answers on the socket.
IoResult<Reply> askSupervisor(const std::string& runtime_folder, const std::vector<std::string>& args);

// The command line's side: answers the exit status after printing the reply.
int runSupervisorClient(const std::string& self, const std::string& runtime_folder,
                        const std::vector<std::string>& args);

}  // namespace pelk::supervisor
