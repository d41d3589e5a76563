/*
 * Turns the daemon's reply into DiskRoom and DriveSpace values, and those into sentences and
 * notices. DiskRoom::read takes a fixed record and, when it fits, a tail ending in a path of
 * variable length; DriveSpace::readAll starts at the same offset and skips that path to reach the
 * list of drives. message and summaryLine word the state for a disk name their caller passes in.
 * What was already announced lives in the caller's DiskRoomNotices, so the same object has to be
 * passed to diskRoomNotice each time.
 */
#include "app/models/disk_room.h"

#include "platform/desktop/home_volume.h"
#include "platform/unicode.h"

namespace pelk::app::models {
namespace {

constexpr size_t kRecord = 33;      // up to and with the state byte
// Offsets count from the record's start: 33 bytes of record, 8 of limitFree, then the two-byte
// length at 41, so the path begins at 43.
constexpr size_t kTailLength = 41;  // where the length of limitPath stands
constexpr size_t kTail = 43;
constexpr uint64_t kRecovered = 4'000'000'000;
constexpr uint64_t kTenth = 100'000'000;
constexpr const char* kNoDiskName = "this device's disk";

uint64_t u64At(BodyView reply, size_t at) { return readWireU64(reply, at); }

uint16_t u16At(BodyView reply, size_t at) { return static_cast<uint16_t>(reply[at] << 8 | reply[at + 1]); }

// Subtracts instead of adding, so a huge offset cannot wrap round and pass; the first test keeps
// the subtraction from going below zero.
bool holds(BodyView reply, size_t offset, size_t bytes) {
  return offset <= reply.size() && reply.size() - offset >= bytes;
}

}  // namespace

std::optional<DiskRoom> DiskRoom::read(BodyView reply, size_t offset) {
  // The length is tested first because the state byte is read from the reply; a state above 3 has
  // no enumerator.
  if (!holds(reply, offset, kRecord) || reply[offset + 32] > 3) return std::nullopt;
  DiskRoom room;
  room.free = u64At(reply, offset);
  room.cacheFloor = u64At(reply, offset + 8);
  room.saveFloor = u64At(reply, offset + 16);
  room.shortBy = u64At(reply, offset + 24);
  room.state = static_cast<State>(reply[offset + 32]);
  if (holds(reply, offset, kTail)) {
    const size_t length = u16At(reply, offset + kTailLength);
    // Both limit fields are set or neither: a path length of 5 needs 48 bytes from the offset, and
    // with 47 the record is still returned without them.
    if (holds(reply, offset, kTail + length)) {
      room.limitFree = u64At(reply, offset + 33);
      room.limitPath = repairedText(reply.subspan(offset + kTail, length));
    }
  }
  return room;
}

std::optional<std::string> DiskRoom::message(const DiskRoom& room, std::string_view disk, size_t held) {
  const std::string name(disk);
  switch (room.state) {
    case State::savesPaused:
      // Only the amount to free is rounded up: short by 1,210,000,000 bytes reads "1.3 GB", since
      // freeing 1.2 would leave the disk below the floor.
      return "Saves are paused: " + name + " has " + decimalGBText(room.free) + " free, and PELK DRIVE needs " +
             decimalGBText(room.saveFloor) + " to keep a save safe. Free up " + decimalGBText(room.shortBy, true) +
             " to save again. " +
             (held == 0   ? std::string("Your files weren't touched.")
              : held == 1 ? std::string("1 save is kept on this device; Transfers shows it.")
                          : std::to_string(held) + " saves are kept on this device; Transfers shows them.");
    case State::savesLow:
      return capitalisedFirst(disk) + " is almost full (" + decimalGBText(room.free) + " free). Below " +
             decimalGBText(room.saveFloor) + ", PELK DRIVE can't take new saves. Free up space to keep saving.";
    case State::normal:
    case State::cachePaused:
      break;
  }
  return std::nullopt;
}

std::string DiskRoom::summaryLine(const DiskRoom& room, std::string_view disk,
                                  const std::optional<std::string>& limitDisk, uint64_t used, uint64_t limit,
                                  size_t held) {
  switch (room.state) {
    case State::savesLow:
    case State::savesPaused:
      return message(room, disk, held).value_or("");
    case State::cachePaused:
      // The daemon's floor is left for the system as a whole.
      return capitalisedFirst(disk) + " has " + decimalGBText(room.free) + " free. PELK DRIVE keeps " +
             decimalGBText(room.cacheFloor) +
             " free for the system before it keeps files offline, so files open from the cloud for now. Saves still "
             "work.";
    case State::normal:
      break;
  }
  return "Using " + decimalGBText(used) + " of " + decimalGBText(limit) + ". " +
         decimalGBText(room.limitFree.value_or(room.free)) + " free on " + (limitDisk ? *limitDisk : std::string(disk)) +
         ".";
}

std::optional<DiskRoom::State> diskRoomNotice(const std::optional<DiskRoom>& room, DiskRoomNotices& notices) {
  if (!room) return std::nullopt;
  // Comparing first keeps the unsigned subtraction from wrapping below the floor. With a floor of
  // 5 GB the warning is armed again at 9 GB free, so hovering around the floor doesn't repeat it.
  if (room->free >= room->saveFloor && room->free - room->saveFloor >= kRecovered) notices.warned = false;
  switch (room->state) {
    case DiskRoom::State::normal:
    case DiskRoom::State::cachePaused:
      notices.paused = false;
      return std::nullopt;
    case DiskRoom::State::savesLow:
      if (notices.warned) return std::nullopt;
      notices.warned = true;
      return DiskRoom::State::savesLow;
    case DiskRoom::State::savesPaused:
      // A pause counts as the warning too, so climbing from paused to low stays silent. savesLow
      // leaves paused set, so falling back from there is silent as well.
      notices.warned = true;
      if (notices.paused) return std::nullopt;
      notices.paused = true;
      return DiskRoom::State::savesPaused;
  }
  return std::nullopt;
}

std::optional<std::map<std::string, DriveSpace>> DriveSpace::readAll(BodyView reply, size_t offset) {
  if (!holds(reply, offset, kTail)) return std::nullopt;
  WireReader in(reply);
  in.seek(offset + kTail + u16At(reply, offset + kTailLength));
  if (in.cursor() > reply.size()) return std::nullopt;
  auto count = in.u16();
  if (!count) return std::nullopt;
  std::map<std::string, DriveSpace> drives;
  std::vector<std::string> order;
  for (uint16_t i = 0; i < *count; ++i) {
    auto id = in.text();
    auto resident = in.u64(), kept = in.u64(), waiting = in.u64();
    if (!id || !resident || !kept || !waiting) return std::nullopt;
    // The map sorts by id, so the order on the wire is kept apart for the Trash pairs.
    order.push_back(*id);
    drives[*id] = DriveSpace{*id, *resident, *kept, *waiting, 0, std::nullopt};
  }
  // Two u64 per record: 3 drives need 48 bytes. With fewer, the drives are returned with no Trash
  // figures; with enough, the unchecked reads below hold.
  if (in.remaining() < 16 * static_cast<size_t>(*count)) return drives;
  // The pairs follow the records' order; a repeated id takes the figures of its later position.
  for (const std::string& id : order) {
    const uint64_t trash = *in.u64(), until = *in.u64();
    DriveSpace& drive = drives[id];
    drive.inTrash = trash;
    drive.trashUntil = until == 0 ? std::nullopt : std::optional<int64_t>(static_cast<int64_t>(until));
  }
  return drives;
}

std::string decimalGBText(uint64_t bytes, bool roundUp) {
  uint64_t tenths = bytes / kTenth;
  if (roundUp && bytes % kTenth != 0) ++tenths;
  // Below 10 GB the tenths are cut, or raised with roundUp: 9.99 GB gives 99 tenths and "9.9 GB",
  // or 100 tenths and "10 GB". From 10 GB on whole numbers are shown: 10.5 GB gives (105 + 5) / 10
  // = 11.
  if (tenths < 100) {
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + " GB";
  }
  return std::to_string(roundUp ? (tenths + 9) / 10 : (tenths + 5) / 10) + " GB";
}

std::string diskDisplayName(const std::optional<std::string>& path) {
  return diskDisplayName(path, "/dev/disk/by-label");
}

std::string diskDisplayName(const std::optional<std::string>& path, const std::string& labels) {
  if (!path) return kNoDiskName;
  return desktop::volumeLabel(*path, labels).value_or(kNoDiskName);
}

std::string capitalisedFirst(std::string_view text) {
  if (text.empty()) return {};
  // Steps over UTF-8 continuation bytes, so a two-byte letter such as "é" reaches to_upper whole.
  size_t first = 1;
  while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
  return platform::to_upper(text.substr(0, first)) + std::string(text.substr(first));
}

}  // namespace pelk::app::models
