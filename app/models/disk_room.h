// The room left on the disk that holds the block cache, as the daemon measures it in its cache
// status (operation 6), with the rule that tells the person once when the disk fills up and the
// sentences that describe it; and each drive's use of this device's disk from the same reply.
//
// Thread-safety: plain values and pure functions; diskDisplayName reads the system's disk labels.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app::models {

struct DiskRoom {
  enum class State : uint8_t { normal, cachePaused, savesLow, savesPaused };

  uint64_t free = 0;
  uint64_t cacheFloor = 0;  // left free for the system before files stop being kept here
  uint64_t saveFloor = 0;   // free space a save needs to stay safe
  uint64_t shortBy = 0;     // to free before saves work again
  State state = State::normal;
  std::optional<uint64_t> limitFree;  // free space of the volume the cache limit is measured on
  std::optional<std::string> limitPath;

  bool operator==(const DiskRoom&) const = default;

  // The record at `offset` of an operation-6 reply: at least 33 bytes and a state of 0 to 3; the
  // tail (limitFree, limitPath) only when the reply holds all of it.
  static std::optional<DiskRoom> read(BodyView reply, size_t offset);

  // The sentence for savesLow and savesPaused, none for the other states. `held`: the saves this
  // device keeps because they could not land (the landings board's full and kept rows); while
  // there are any, a paused sentence says so instead of saying the files weren't touched.
  static std::optional<std::string> message(const DiskRoom& room, std::string_view diskName, size_t held = 0);
  // The storage line under the cache figures; used and limit in bytes.
  static std::string summaryLine(const DiskRoom& room, std::string_view diskName,
                                 const std::optional<std::string>& limitDiskName, uint64_t used, uint64_t limit,
                                 size_t held = 0);
};

// Which disk-room notices this run of the application gave.
struct DiskRoomNotices {
  bool warned = false;  // "almost full"
  bool paused = false;  // "saves are paused"
};

// The state to announce now, or none; updates `notices` so each warning is given once until the
// disk recovers (4,000,000,000 bytes above the save floor for "almost full", a normal or
// cache-paused reading for "saves are paused").
std::optional<DiskRoom::State> diskRoomNotice(const std::optional<DiskRoom>& room, DiskRoomNotices& notices);

struct DriveSpace {
  std::string id;
  uint64_t resident = 0;
  uint64_t keptOffline = 0;
  uint64_t waiting = 0;
  uint64_t inTrash = 0;
  std::optional<int64_t> trashUntil;  // seconds since 1970

  bool operator==(const DriveSpace&) const = default;

  // The per-drive list after the disk-room record at `offset`; none when the reply ends before its
  // count or a record is cut short; the Trash figures only when all of them are there.
  static std::optional<std::map<std::string, DriveSpace>> readAll(BodyView reply, size_t offset);
};

// One page of a drive's files held on this device.
struct DriveFiles {
  enum class State : uint8_t { keptOffline = 1, cached = 2, partly = 3, inTrash = 4 };
  struct Cursor {
    uint64_t local = 0;
    uint64_t id = 0;
    bool operator==(const Cursor&) const = default;
  };
  struct File {
    uint64_t id = 0;
    uint64_t size = 0;
    uint64_t local = 0;
    std::optional<State> state;
    bool movie = false;
    std::string path;
    std::vector<uint8_t> map;
    bool operator==(const File&) const = default;
  };
  int64_t files = 0;
  int64_t bytes = 0;
  std::optional<Cursor> next;
  std::vector<File> rows;
  bool operator==(const DriveFiles&) const = default;
};

// A size in decimal gigabytes with at most one decimal: "0 GB", "9.9 GB", "10 GB", "11 GB".
std::string decimalGBText(uint64_t bytes, bool roundUp = false);

// The label of the volume holding `path`; "this device's disk" without a path or a label.
std::string diskDisplayName(const std::optional<std::string>& path);
// The same over a given labels folder (the system's is /dev/disk/by-label).
std::string diskDisplayName(const std::optional<std::string>& path, const std::string& labels);

// The text with its first character upper-cased.
std::string capitalisedFirst(std::string_view text);

}  // namespace pelk::app::models
