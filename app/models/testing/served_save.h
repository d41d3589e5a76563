// A file saved into a served drive's root the way the SMB server's whole-file saves reach the
// daemon: the bytes staged in the daemon's stage folder, then committed (operation 10) under the
// name. Answers the item id, or 0 with the reason in `why`. Beside it, keeping an item offline or
// letting it go (operation 5) and whether the daemon has any transfer under way.
// Thread-safety: any thread; the staged file's name is the caller's to keep apart.
#pragma once

#include <string>

#include "app/models/transfer.h"
#include "app/spine/daemon/daemon_client.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"

namespace pelk::app::models::testing {

inline uint64_t saveThroughDaemon(const DaemonRequesting& drive, const std::string& staged, const std::string& name,
                                  const std::string& content, std::string& why) {
  if (auto written = platform::replace_file(staged, content); !written.ok()) {
    why = written.error().text;
    return 0;
  }
  Bytes body;
  wire::put_u64(body, 0);
  wire::put_text(body, name);
  wire::put_text(body, staged);
  auto r = drive.request(DaemonOp::commit, body);
  if (!r.ok()) {
    why = r.error().description();
    return 0;
  }
  if (r->size() < 8) {
    why = "a commit reply of " + std::to_string(r->size()) + " bytes";
    return 0;
  }
  return readWireU64(*r, 0);
}

// Keeps the item offline (true) or makes it online only; answers whether the daemon took it.
inline bool pinThroughDaemon(const DaemonRequesting& drive, uint64_t id, bool keep) {
  Bytes body;
  wire::put_u64(body, id);
  wire::put_u8(body, keep ? 1 : 0);
  return drive.request(DaemonOp::pin, body).ok();
}

// The fleet socket lists no upload or download.
inline bool nothingMoving(const DaemonRequesting& fleet) {
  auto r = fleet.request(DaemonOp::transfers, kTransfersWithReasons);
  if (!r.ok()) return false;
  auto rows = decodeTransfers(*r);
  return rows && rows->empty();
}

}  // namespace pelk::app::models::testing
