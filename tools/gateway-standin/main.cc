// gateway-standin: runs the loopback gateway stand-in until interrupted, and prints its address.
//   gateway-standin DB STORE_ENDPOINT [--layout-2] [TOKEN...]
//   gateway-standin DB STORE_ENDPOINT --desktop [--person EMAIL=NAME] [--org NAME] [--drive ID=NAME]...
// Each token is a device's; --layout-2 hands drives layout-2 credentials with a workspace, so that
// saves are published through the stand-in. --desktop plays the gateway for the program on a
// person's desktop (desktop_gateway.h): layout 2, one person owning one organisation with the
// drives given, and the sign-in and approvals pages a browser opens.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/gateway-standin/desktop_gateway.h"
#include "tools/gateway-standin/standin.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: gateway-standin DB STORE_ENDPOINT [--layout-2] [TOKEN...]\n"
                    "       gateway-standin DB STORE_ENDPOINT --desktop [--person EMAIL=NAME] [--org NAME] "
                    "[--drive ID=NAME]...\n");
    return 2;
  }
  pelk::standin::Options opt;
  opt.db_path = argv[1];
  opt.store_endpoint = argv[2];
  std::vector<std::string> tokens;
  std::optional<pelk::standin::DesktopGateway> desktop;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--layout-2") {
      // Committed keys are the authority's to write on layout 2: the drive's own credential reads.
      opt.storage_layout = 2;
      opt.scope = "object-read-only";
      opt.workspace = true;
    } else if (arg == "--desktop") {
      desktop.emplace();
      pelk::standin::desktop_options(opt);
    } else if (arg.starts_with("--")) {
      if (!desktop || !pelk::standin::read_desktop_argument(argc, argv, i, *desktop)) {
        fprintf(stderr, "gateway-standin: %s is not an argument it takes here\n", arg.c_str());
        return 2;
      }
    } else {
      tokens.push_back(arg);
    }
  }
  if (!tokens.empty()) opt.tokens = tokens;
  std::string why;
  auto s = pelk::standin::Standin::start(opt, &why);
  if (!s) {
    fprintf(stderr, "gateway-standin: %s\n", why.c_str());
    return 1;
  }
  if (desktop) pelk::standin::arrange_desktop(*s, *desktop);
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
