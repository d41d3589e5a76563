// pelkos-supervisor: runs the suite's systemd user units where the session has no user manager.
// "pelkos-supervisor serve" is the server; any other command line is a verb for it, answered
// the way systemctl --user answers it.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "tools/pelkos-supervisor/supervisor_server.h"

int main(int argc, char** argv) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) {
    std::fprintf(stderr, "pelkos-supervisor: XDG_RUNTIME_DIR is not set\n");
    return 1;
  }
  const std::string folder = std::string(runtime) + "/pelkDrive";
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "serve") {
    // The records outlive the runtime folder: they are how a later session finds what this one
    // left running.
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string records;
    if (state && *state == '/') {
      records = std::string(state) + "/pelkDrive/agents";
    } else if (home && *home == '/') {
      records = std::string(home) + "/.local/state/pelkDrive/agents";
    } else {
      std::fprintf(stderr, "pelkos-supervisor: neither XDG_STATE_HOME nor HOME is set\n");
      return 1;
    }
    return pelk::supervisor::serveSupervisor(folder, records);
  }
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string program = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
  return pelk::supervisor::runSupervisorClient(program, folder, args);
}
