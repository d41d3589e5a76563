#include "app/views/settings/device/model/storage_page_lines.h"

#include <algorithm>
#include <limits>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {
namespace {

// The byte-count formatter takes no more than the largest signed 64-bit value.
constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

std::string bytes(uint64_t count) { return byteCountText(std::min(count, kLargest)); }

}  // namespace

std::string diskText(const DiskChoice& disk) {
  // A disk whose name could not be read is already called this device; the mark would repeat it.
  const bool marked = disk.isInternal && disk.name != kThisDevice;
  return disk.name + (marked ? " (this device)" : "") + " \u00B7 " + bytes(disk.free) + " free";
}

std::string defaultDiskTitle(const DiskChoice& shown) {
  return shown.connected ? diskText(shown) : shown.name + " isn\u2019t connected";
}

std::string defaultDiskCaption(const DiskChoice& shown, const std::string& homeDisk) {
  if (shown.connected) return "Drives you set up from now on keep their files here. Drives already set up don\u2019t move.";
  const std::string offered = homeDisk.empty() ? kThisDevice : homeDisk;
  return "New drives are offered " + offered + " instead until it\u2019s back. The default stays " + shown.name + ".";
}

std::string limitText(int64_t gigabytes) {
  constexpr uint64_t kGB = 1'000'000'000;
  const uint64_t gb = gigabytes < 0 ? 0 : static_cast<uint64_t>(gigabytes);
  return bytes(gb > kLargest / kGB ? kLargest : gb * kGB);
}

std::string driveLocationCaption(const std::string& ownDisk, bool hasOwnDisk) {
  return hasOwnDisk ? ownDisk + " \u00B7 uses its own location" : "Using the default";
}

}  // namespace pelk::app::views
