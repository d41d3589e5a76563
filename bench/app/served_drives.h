// What the app benches against the built daemon share: the spread of a run's times, and the
// daemon serving a number of drives (its own and bare drives beside it), started and listing them
// all on its fleet socket.
// Thread-safety: one thread.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/drive_records.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/bare_key.h"
#include "testing/eventually.h"

namespace pelk::bench {

struct Spread {
  double p50 = 0, p99 = 0;
};
inline Spread spreadOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 99 / 100]};
}

// The drives the fleet socket lists; 0 when it does not answer.
inline size_t listed(const app::DaemonClient& fleet) {
  auto r = fleet.request(app::DaemonOp::drives);
  auto list = r.ok() ? app::decodeDriveList(*r) : std::nullopt;
  return list ? list->size() : 0;
}

// Lays out `count` - 1 bare drives beside the served one, starts the daemon and waits until its
// fleet socket (`fleet`, made here) lists all of them; "" when it did, else what went wrong.
inline std::string serveDrives(smb::adapter::testing::ServedDaemon& served, int count,
                               std::unique_ptr<app::DaemonClient>& fleet) {
  const std::string dir = served.drive_root().substr(0, served.drive_root().rfind('/'));
  for (int i = 1; i < count; ++i) {
    const std::string root = dir + "/drive-" + std::to_string(i);
    ::mkdir(root.c_str(), 0700);
    if (!pelk::testing::bare_drive_key(root, static_cast<char>('a' + i))) return "no key";
  }
  if (!served.start().ok()) return "the daemon did not start";
  fleet = std::make_unique<app::DaemonClient>(served.fleet_socket(), 30);
  if (!pelk::testing::eventually([&] { return listed(*fleet) == size_t(count); }, std::chrono::minutes(3)))
    return "the daemon did not open every drive";
  return "";
}

}  // namespace pelk::bench
