// pelkos-dev drives [SOCKET]: the drives the running daemon serves, one line each, as the daemon's
// drive list (operation 8) names them on its fleet socket ($HOME's unless given).
#include <cstdio>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/drive_records.h"
#include "platform/paths.h"
#include "tools/pelkos-dev/command.h"

namespace pelk::dev {
namespace {

int drives(const Args& rest) {
  if (rest.size() > 1) {
    std::fprintf(stderr, "usage: pelkos-dev drives [SOCKET]\n");
    return 2;
  }
  const std::string socket = rest.empty() ? platform::Places::from_environment().daemon_socket() : rest[0];
  const app::DaemonClient client(socket, 30);
  auto reply = client.request(app::DaemonOp::drives);
  if (!reply.ok()) {
    std::fprintf(stderr, "pelkos-dev: the daemon at %s did not list its drives: %s\n", socket.c_str(),
                 reply.error().description().c_str());
    return 1;
  }
  auto list = app::decodeDriveList(*reply);
  if (!list) {
    std::fprintf(stderr, "pelkos-dev: the daemon's drive list did not decode (%zu bytes)\n", reply->size());
    return 1;
  }
  if (list->empty()) std::printf("no drives\n");
  for (const app::DriveInfo& d : *list) {
    std::printf("%s\t%s%s%s\n", d.id.c_str(), d.name.c_str(), d.rebuilt.empty() ? "" : "\t", d.rebuilt.c_str());
  }
  return 0;
}

const bool registered = register_command({{"drives"}, "[SOCKET]: list the drives the running daemon serves", drives});

}  // namespace
}  // namespace pelk::dev
