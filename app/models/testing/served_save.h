// A file saved into a served drive's root the way the SMB server's whole-file saves reach the
// daemon: the bytes staged in the daemon's stage folder, then committed (operation 10) under the
// name. Answers the item id, or 0 with the reason in `why`. Beside it, the steps it is made of
// (a folder made, staged bytes committed, into any folder, and a save renamed over a file), keeping an item offline or
// letting it go (operation 5) and whether the daemon has any transfer under way.
// Thread-safety: any thread; the staged file's name is the caller's to keep apart.
#pragma once

#include <string>

#include "platform/result.h"

#include "app/models/transfer.h"
#include "app/spine/daemon/daemon_client.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"

namespace pelk::app::models::testing {

// The item id of a create or commit reply; else why not, as a sentence.
inline Result<uint64_t, std::string> itemOfReply(const Result<Bytes, DaemonError>& r) {
  if (!r.ok()) return Err(r.error().description());
  if (r->size() < 8) return Err("a reply of " + std::to_string(r->size()) + " bytes");
  return readWireU64(*r, 0);
}

// A folder made in `parent` (0: the drive's root).
inline Result<uint64_t, std::string> makeFolderThroughDaemon(const DaemonRequesting& drive, uint64_t parent,
                                                             const std::string& name) {
  Bytes body;
  wire::put_u64(body, parent);
  wire::put_u8(body, 1);
  wire::put_text(body, name);
  return itemOfReply(drive.request(DaemonOp::create, body));
}

// The bytes already staged at `staged` committed as `name` in `parent`.
inline Result<uint64_t, std::string> commitThroughDaemon(const DaemonRequesting& drive, uint64_t parent,
                                                         const std::string& name, const std::string& staged) {
  Bytes body;
  wire::put_u64(body, parent);
  wire::put_text(body, name);
  wire::put_text(body, staged);
  return itemOfReply(drive.request(DaemonOp::commit, body));
}

// `content` staged at `staged`, then committed as `name` in `parent`.
inline Result<uint64_t, std::string> saveIntoThroughDaemon(const DaemonRequesting& drive, uint64_t parent,
                                                           const std::string& name, const std::string& staged,
                                                           const std::string& content) {
  if (auto written = platform::replace_file(staged, content); !written.ok()) return Err(written.error().text);
  return commitThroughDaemon(drive, parent, name, staged);
}

// A save as applications make it: `content` committed under `temporary`, then renamed over `name`,
// which the drive keeps as a new version of it. Answers why not, or an empty text.
inline std::string saveOverThroughDaemon(const DaemonRequesting& drive, uint64_t parent, const std::string& name,
                                         const std::string& temporary, const std::string& staged,
                                         const std::string& content) {
  auto saved = saveIntoThroughDaemon(drive, parent, temporary, staged, content);
  if (!saved.ok()) return "saving " + name + ": " + saved.error();
  Bytes over;
  wire::put_u64(over, *saved);
  wire::put_u64(over, parent);
  wire::put_text(over, name);
  auto renamed = drive.request(DaemonOp::rename, over);
  if (!renamed.ok()) return "renaming over " + name + ": " + renamed.error().description();
  return {};
}

inline uint64_t saveThroughDaemon(const DaemonRequesting& drive, const std::string& staged, const std::string& name,
                                  const std::string& content, std::string& why) {
  auto saved = saveIntoThroughDaemon(drive, 0, name, staged, content);
  if (!saved.ok()) {
    why = saved.error();
    return 0;
  }
  return *saved;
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
