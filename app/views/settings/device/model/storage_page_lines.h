// What the Storage page writes about disks, the limit and each drive's place.
//
// Thread-safety: pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/settings/model/disk_choice.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

// What new drives are offered while the default disk is away, when this device's own disk has no
// readable name.
inline constexpr const char* kThisDevice = "this device";

// The disk's name, " (this device)" for the disk inside this device, then " · " and its free bytes
// as a decimal byte count + " free".
std::string diskText(const DiskChoice& disk);
// The default-disk row's title: the disk text of a connected disk, else its name + " isn’t connected".
std::string defaultDiskTitle(const DiskChoice& shown);
// The row's caption. A disk that is away names `homeDisk`, this device's own disk as the live
// service names it, as what new drives are offered meanwhile ("this device" when it is empty).
std::string defaultDiskCaption(const DiskChoice& shown, const std::string& homeDisk);
// A limit in whole GB as a decimal byte count ("30 GB").
std::string limitText(int64_t gigabytes);
// A drive row's caption: where it keeps its files, or that it uses the default.
std::string driveLocationCaption(const std::string& ownDisk, bool hasOwnDisk);

}  // namespace pelk::app::views
