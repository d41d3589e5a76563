// gateway-standin: runs the loopback gateway stand-in until interrupted.
//   gateway-standin DB STORE_ENDPOINT [TOKEN]
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "tools/gateway-standin/standin.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: gateway-standin DB STORE_ENDPOINT [TOKEN]\n");
    return 2;
  }
  pelk::standin::Options opt;
  opt.db_path = argv[1];
  opt.store_endpoint = argv[2];
  if (argc > 3) opt.tokens = {argv[3]};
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
