// pelk-feed-standin PORT COPY PRIVATE-KEY.pem BUILD VERSION: a signed update feed on 127.0.0.1:PORT
// (any free port for 0) offering the copy at COPY, as it is now, as build BUILD, version VERSION,
// signed with the private key. Prints the feed's address once it is served, then a line when a
// program asks the feed and when it fetches the build; serves until it is stopped (SIGINT or
// SIGTERM). tools/try runs it beside the copy it installs. A test tool: nothing of it is in a copy.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/updates/updater/testing/next_build_feed.h"

namespace {

int failed(const std::string& why) {
  std::fprintf(stderr, "pelk-feed-standin: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelk;
  if (argc != 6) {
    std::fprintf(stderr, "usage: pelk-feed-standin PORT COPY PRIVATE-KEY.pem BUILD VERSION\n");
    return 2;
  }
  char* end = nullptr;
  const long port = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || port < 0 || port > 65535) return failed(std::string(argv[1]) + " is not a port");
  auto pem = platform::read_file(argv[3]);
  if (!pem.ok()) return failed(pem.error().text);
  auto key = spine::privateKeyOfPem(*pem);
  if (!key.ok()) return failed(std::string(argv[3]) + ": " + key.error());

  // The stop signals are taken before the server's thread starts, so it never takes them itself.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  app::updates::testing::LoopbackFeed feed(static_cast<int>(port));
  if (!feed.bound()) return failed("nothing can listen on 127.0.0.1:" + std::string(argv[1]));
  const char* tmp = std::getenv("TMPDIR");
  auto offered = app::updates::testing::offerCopyAsNextBuild(
      feed, argv[2], *key, argv[4], argv[5], tmp && *tmp ? tmp : "/tmp",
      "<p>Build " + std::string(argv[4]) + ", made on this computer from the copy you are trying.</p>");
  if (!offered.ok()) return failed(offered.error());
  std::printf("%s\n", feed.url("/feed.json").c_str());
  std::fflush(stdout);

  // What the program asked is said once each, as the try's person waits to see the update arrive.
  bool asked = false, fetched = false;
  const timespec look{0, 200'000'000};
  while (sigtimedwait(&stop, nullptr, &look) < 0) {
    if (!asked && feed.asked("/feed.json") > 0) {
      asked = true;
      std::printf("a program asked the feed, which offers version %s\n", argv[5]);
    }
    if (!fetched && feed.asked("/build.tar.gz") > 0) {
      fetched = true;
      std::printf("a program fetched version %s to install it\n", argv[5]);
    }
    std::fflush(stdout);
  }
  return 0;
}
