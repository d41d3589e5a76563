// The default disk: the disk of this device that drives set up from now on keep their files on,
// remembered in the defaults with the drives already placed (which never move to it), and the
// usable free space of a disk that the disk lists and checks compare against.
//
// Keys: "storage.defaultDisk" (the disk's mount point; empty: this device's own disk),
// "storage.defaultDiskName" (its name as shown; removed with no default disk) and
// "storage.placedDrives" (drive ids, a set written as a list).
//
// Thread-safety: pure functions over the defaults, which any thread may use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/defaults.h"

namespace pelk::app::models {

inline constexpr const char* kDefaultDiskKey = "storage.defaultDisk";
inline constexpr const char* kDefaultDiskNameKey = "storage.defaultDiskName";
inline constexpr const char* kPlacedDrivesKey = "storage.placedDrives";

struct DefaultDisk {
  std::string path;
  std::string name;
  bool operator==(const DefaultDisk&) const = default;
};

// Remembers the disk (none: this device's own) and marks every given drive placed. False when a
// write failed.
bool saveDefaultDisk(const std::optional<std::string>& path, const std::optional<std::string>& name,
                     const std::vector<std::string>& drives, desktop::Defaults& defaults);
// The remembered disk; none when none is saved or its path is empty. Without a saved name, the
// path's last component.
std::optional<DefaultDisk> loadDefaultDisk(const desktop::Defaults& defaults);
// Whether a drive new to this device still waits to be moved onto the default disk.
bool needsDefaultDiskPlacement(const std::string& drive, const desktop::Defaults& defaults);
void markPlacedDrive(const std::string& drive, desktop::Defaults& defaults);

// The free bytes a disk offers: the larger of the two figures when the important-usage one is at
// least 1, else the plain one (said in the log when it is above 0); none when neither is known.
// Negative figures count as 0.
std::optional<uint64_t> usableFreeBytes(std::optional<int64_t> important, std::optional<int64_t> available,
                                        const std::string& path);
// The free bytes left to an unprivileged writer on the disk holding `path`; none when the disk
// cannot be read. This system gives no important-usage figure, so the plain figure is the answer.
std::optional<uint64_t> volumeFreeBytes(const std::string& path);

}  // namespace pelk::app::models
