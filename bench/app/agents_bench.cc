// One registration pass of the login agents against the real supervisor running the built daemon
// and SMB server, in a home and a runtime folder of the bench's: the first (the supervisor starts,
// both agents are registered and started) and a later one (both found running, nothing repaired).
// The pass blocks the GUI thread at the end of the launch, so it should stay well under 100 ms.
// Goals, not gates.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/spine/agents/agent_registration.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace {

using pelk::spine::AgentManager;

// A runtime folder and a home with the two units; the supervisor is stopped (and its agents with
// it) when the object goes.
struct Session {
  pelk::testing::TempDir runtime{"agents-bench-rt"};
  pelk::testing::TempDir home{"agents-bench-home"};
  pelk::testing::TempDir units{"agents-bench-units"};
  AgentManager manager{PELK_SUPERVISOR_PROGRAM, {}, units.path()};

  Session() {
    // The supervisor's client and server read it; the bench starts no threads of its own.
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    home.write("drives/.keep", "");
    for (auto [name, program] : {std::pair{"pelkos-daemon.service", PELKOS_DAEMON_PATH},
                                 std::pair{"pelkos-smb.service", PELKOS_SMB_PATH}}) {
      units.write(name, std::string("[Service]\nExecStart=") + program + "\nEnvironment=HOME=" + home.path() +
                            " XDG_DATA_HOME=" + home.path() + "/.local/share PELKOS_DRIVES_DIR=" + home.join("drives") +
                            " PELK_SMB_PORT=24459\nRestart=on-failure\nRestartSec=1\n");
    }
  }
  ~Session() {
    const std::string socket = runtime.path() + "/pelkDrive/supervisor.sock";
    if (pid_t pid = pelk::spine::testing::supervisorPid(runtime.path()); pid > 0) {
      ::kill(pid, SIGTERM);
      pelk::testing::eventually([&] { return ::access(socket.c_str(), F_OK) != 0; });
    }
  }
  bool pass() {
    auto r = pelk::spine::registerAgents(pelk::spine::suiteAgents(), pelk::spine::AgentVerbs::through(manager),
                                         pelk::desktop::appLogger("host"));
    return r.status == pelk::spine::kAgentsRunning;
  }
};

void BM_FirstRegisterPass(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Session session;
      state.ResumeTiming();
      if (!session.pass()) state.SkipWithError("the agents did not end running");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstRegisterPass)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RegisterPassWithBothRunning(benchmark::State& state) {
  Session session;
  if (!session.pass()) {
    state.SkipWithError("the agents did not end running");
    return;
  }
  for (auto _ : state)
    if (!session.pass()) state.SkipWithError("the agents stopped running");
}
BENCHMARK(BM_RegisterPassWithBothRunning)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
