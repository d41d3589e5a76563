// gateway-standin: runs the loopback gateway stand-in until interrupted, and prints its address.
//   gateway-standin DB STORE_ENDPOINT [--layout-2] [TOKEN...]
// Each token is a device's; --layout-2 hands drives layout-2 credentials with a workspace, so that
// saves are published through the stand-in.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/gateway-standin/standin.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: gateway-standin DB STORE_ENDPOINT [--layout-2] [TOKEN...]\n");
    return 2;
  }
  pelk::standin::Options opt;
  opt.db_path = argv[1];
  opt.store_endpoint = argv[2];
  std::vector<std::string> tokens;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--layout-2") {
      // Committed keys are the authority's to write on layout 2: the drive's own credential reads.
      opt.storage_layout = 2;
      opt.scope = "object-read-only";
      opt.workspace = true;
    } else {
      tokens.push_back(argv[i]);
    }
  }
  if (!tokens.empty()) opt.tokens = tokens;
  std::string why;
  auto s = pelk::standin::Standin::start(opt, &why);
  if (!s) {
    fprintf(stderr, "gateway-standin: %s\n", why.c_str());
    return 1;
  }
  printf("%s\n", s->base().c_str());
  fflush(stdout);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int sig = 0;
  sigwait(&set, &sig);
  return 0;
}
