// pelk-daemon-client SOCKET OP [BODY-HEX] [--times N] [--then-exec PROGRAM ARGS...]
//
// Sends one request per connection, N times (1 by default), and prints, for each, the pid of this
// process and every frame that came back as "{kind hex} {body hex}". Exits 0 when every request
// got its reply and 1 when one did not (its connection closed first or could not be made); with
// --then-exec it then becomes PROGRAM, keeping its process id.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "testing/daemon_client.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pelk-daemon-client SOCKET OP [BODY-HEX] [--times N] [--then-exec PROGRAM ARGS...]\n");
    return 1;
  }
  const std::string socket = argv[1];
  const auto op = static_cast<uint8_t>(std::strtoul(argv[2], nullptr, 0));
  pelk::platform::Bytes body;
  int times = 1;
  int exec_at = -1;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--times" && i + 1 < argc) {
      times = std::atoi(argv[++i]);
    } else if (arg == "--then-exec" && i + 1 < argc) {
      exec_at = i + 1;
      break;
    } else if (!pelk::platform::from_hex(arg, body)) {
      std::fprintf(stderr, "pelk-daemon-client: %s is not hex\n", arg.c_str());
      return 1;
    }
  }
  int status = 0;
  for (int n = 0; n < times; ++n) {
    auto answer = pelk::testing::daemon_request(socket, op, body);
    std::printf("pid %d\n", static_cast<int>(::getpid()));
    if (!answer) {
      std::printf("%s\n", answer.error().c_str());
      status = 1;
      continue;
    }
    for (const auto& frame : answer->progress) {
      std::printf("%02x %s\n", frame.kind, pelk::platform::to_hex(frame.body).c_str());
    }
    std::printf("%02x %s\n", answer->reply.kind, pelk::platform::to_hex(answer->reply.body).c_str());
  }
  std::fflush(stdout);
  if (exec_at > 0) {
    ::execv(argv[exec_at], argv + exec_at);
    std::perror("pelk-daemon-client: exec");
    return 1;
  }
  return status;
}
