// StoreWire: the answers of the store operations (where a drive keeps its offline files, checking a
// disk, moving there, a storage disk that is away), the payloads that ask them, and the decoders of
// the replies. A byte outside an enumeration's range makes the whole reply malformed; bytes after
// the last field are ignored.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app::StoreWire {

enum class Place : uint8_t { onThisDevice, attached, away, gone, readOnly };
enum class Pause : uint8_t {
  none, destinationAway, sourceAway, full, copyFailed, sourceUnreadable, anotherDevicesSaves, unmovable,
};
enum class Verdict : uint8_t { ok, refused, needsPermission };
enum class Filesystem : uint8_t { none, apfs, hfs, exfat };

// The state of the drive's storage disk: the whole answer of storeAway, the head of a Status.
struct Away {
  Place place = Place::onThisDevice;
  bool noticeDue = false;
  bool usingThisDevice = false;
  bool previousAway = false;
  std::string disk;
  std::string answer;
  uint64_t waitingFiles = 0;
  uint64_t waitingBytes = 0;
  bool operator==(const Away&) const = default;
  static std::optional<Away> decode(BodyView body);
};

struct Status {
  Away away;
  bool moving = false;
  Pause pause = Pause::none;
  uint64_t figure = 0;
  std::string from;
  std::string fromPath;
  std::string toPath;
  uint64_t moved = 0;
  uint64_t toMove = 0;
  bool operator==(const Status&) const = default;
  static std::optional<Status> decode(BodyView body);
};

struct Check {
  Verdict verdict = Verdict::ok;
  std::string why;
  std::string action;
  std::string note;
  Filesystem filesystem = Filesystem::none;
  uint64_t needed = 0;
  uint64_t resident = 0;
  uint64_t freeAboveFloor = 0;
  uint64_t floor = 0;
  uint32_t mbps = 0;
  bool operator==(const Check&) const = default;
  static std::optional<Check> decode(BodyView body);
};

struct Moved {
  bool started = false;
  std::string why;
  std::string action;
  bool operator==(const Moved&) const = default;
  static std::optional<Moved> decode(BodyView body);
};

// storeStatus (51): the drive id.
Bytes storeStatusRequest(std::string_view driveID);
// storeCheck (52): the drive id and the proposed disk or folder.
Bytes storeCheckRequest(std::string_view driveID, std::string_view path);
// storeMove (53): the flag lets go of the old disk of a move waiting on its away source; the
// byte is then 2, else 0 (never 1).
Bytes moveRequest(std::string_view driveID, std::string_view destination, bool letGoOfOldDisk);
// storeAway (55): keepCacheHere 1 keeps a cache on this device until the disk is back.
Bytes storeAwayRequest(std::string_view driveID, bool keepCacheHere);

}  // namespace pelk::app::StoreWire
