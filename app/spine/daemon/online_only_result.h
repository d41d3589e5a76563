// What "make online only" did to an item, read from the daemon's answer to releasing it
// (operation 5 with 0): the bytes freed and what was kept, and why; and the sentence the window
// says it in.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app {

struct OnlineOnlyResult {
  uint64_t freed = 0;
  uint64_t waiting = 0;        // kept: waits to upload
  uint64_t saving = 0;         // kept: a save of it still runs
  uint64_t keptOffline = 0;    // kept: another file kept offline uses it
  uint64_t inTrash = 0;        // kept: in the Trash
  uint64_t onStorageDisk = 0;  // kept on the storage disk
  bool storageDiskReadOnly = false;

  bool operator==(const OnlineOnlyResult&) const = default;

  // None under 40 bytes; the storage disk is read-only only when byte 48 is 2.
  static std::optional<OnlineOnlyResult> read(BodyView reply);
};

// "Freed 12 MB of notes.txt on this device. It stays on the drive." and what was kept, and why.
std::string onlineOnlyLine(std::string_view name, const OnlineOnlyResult& result, bool wasKeptOffline);

}  // namespace pelk::app
