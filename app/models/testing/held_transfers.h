// A served daemon left with one upload and one download under way, both held at its store's gates:
// a file saved, shipped and made online only, then a store that lets no pack up and nothing down
// (the manifests that publish saves still go), a second file saved (its upload waits) and the
// first kept offline again (its download waits). The test lets them move with the store's gate.
// Thread-safety: the test's thread.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "app/models/testing/served_save.h"
#include "app/models/testing/stored_daemon.h"
#include "testing/eventually.h"
#include "testing/varied_bytes.h"

namespace pelk::app::models::testing {

struct HeldTransfers {
  uint64_t up = 0;    // "cut.mov", uploading
  uint64_t down = 0;  // "film.mov", downloading
};

// None when a step failed (what failed is on standard error).
inline std::optional<HeldTransfers> holdAnUploadAndADownload(StoredDaemon& stored, const DaemonRequesting& drive,
                                                            const DaemonRequesting& fleet, size_t uploadBytes,
                                                            size_t downloadBytes) {
  HeldTransfers held;
  held.down = stored.save(drive, "film.mov", pelk::testing::varied(downloadBytes, 1));
  if (held.down == 0) return std::nullopt;
  // A bound on the wait for the daemon; a passing run never waits it out.
  if (!pelk::testing::eventually([&] { return nothingMoving(fleet); }, std::chrono::minutes(2))) return std::nullopt;
  if (!pinThroughDaemon(drive, held.down, false)) return std::nullopt;
  {
    std::lock_guard hold(stored.store.mu);
    stored.store.put_gate_holds = [](const std::string& path) {
      return path.find("/manifests/") == std::string::npos && path.find("/snapshots/") == std::string::npos;
    };
  }
  stored.store.gate(0, 0);
  held.up = stored.save(drive, "cut.mov", pelk::testing::varied(uploadBytes, 2));
  if (held.up == 0) return std::nullopt;
  if (!pinThroughDaemon(drive, held.down, true)) return std::nullopt;
  return held;
}

}  // namespace pelk::app::models::testing
