// Op 52: the check of a disk proposed for a drive's offline files. The check itself runs on a
// thread of its own, since a hanging disk can hold it for as long as it likes; the answer waits for
// it only up to a bound (20 s in the daemon), and a check that finishes later is dropped.
//
// Thread-safety: runs on connection threads. One check thread runs per (drive, disk) at a time: a
// request that finds one running waits for its answer rather than starting another. The thread
// owns copies of what it uses and hands its answer over a channel whose readers may be gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "daemon/core/stores/storage.h"
#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"
#include "platform/result.h"

namespace pelk::service::room {

inline constexpr std::chrono::seconds kStoreCheckBound{20};

// What the check answers, as the reply writes it.
struct CheckAnswer {
  uint8_t verdict = 0;  // 0 ok, 1 refused, 2 needs permission
  std::string why;
  std::string action;
  std::string note;
  uint8_t filesystem = 0;  // 0 none, 1 APFS, 2 HFS, 3 exFAT
  uint64_t needed = 0;
  uint64_t resident = 0;
  uint64_t free_above_floor = 0;
  uint64_t floor = 0;
  uint32_t mbps = 0;
};

// What the check is given.
struct CheckAsked {
  std::string path;
  std::string drive_id;
  uint64_t pinned = 0;  // the bytes of the drive's kept-offline files
  uint64_t limit = 0;   // the drive's cache limit
  stores::Storage storage;
};

// The check: its answer, or an error text, empty when there is no disk at the path.
using StoreCheck = std::function<Result<CheckAnswer, std::string>(const CheckAsked&)>;

// The disk's name for the person: the last component of the path, or "That disk".
std::string disk_name(std::string_view path);

// Body: text drive id, text path of the disk to check.
wire::OpResult store_check(Fleet& fleet, const wire::Request& request, StoreCheck check,
                           std::chrono::seconds bound = kStoreCheckBound);

}  // namespace pelk::service::room
