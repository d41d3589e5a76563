/*
 * Remembers which disk new drives go on, tracks the drives already placed, and works out how much
 * space a disk has free. The saved state lives in the defaults passed in, under three keys, so the
 * functions share nothing else. saveDefaultDisk() writes all three keys,
 * needsDefaultDiskPlacement() answers from what was saved, and markPlacedDrive() records a drive
 * so that the next such question is answered no.
 */
#include "app/models/default_disk.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <set>

#include "platform/desktop/app_log.h"

namespace pelk::app::models {

namespace {

std::set<std::string> placedDrives(const desktop::Defaults& defaults) {
  std::set<std::string> placed;
  // A missing list gives an empty set, and items that are not text are skipped.
  if (auto list = defaults.listValue(kPlacedDrivesKey))
    for (const desktop::DefaultScalar& item : *list)
      if (const auto* id = std::get_if<std::string>(&item)) placed.insert(*id);
  return placed;
}

bool writePlaced(const std::set<std::string>& placed, desktop::Defaults& defaults) {
  desktop::DefaultList list(placed.begin(), placed.end());
  return defaults.set(kPlacedDrivesKey, list).ok();
}

}  // namespace

bool saveDefaultDisk(const std::optional<std::string>& path, const std::optional<std::string>& name,
                     const std::vector<std::string>& drives, desktop::Defaults& defaults) {
  bool written = defaults.set(kDefaultDiskKey, path.value_or("")).ok();
  // A name is kept only beside a path; otherwise the old one is removed, so it cannot label
  // another disk. Each write stands before && so that it still runs after an earlier one failed.
  if (path && name)
    written = defaults.set(kDefaultDiskNameKey, *name).ok() && written;
  else
    written = defaults.remove(kDefaultDiskNameKey).ok() && written;
  std::set<std::string> placed = placedDrives(defaults);
  placed.insert(drives.begin(), drives.end());
  return writePlaced(placed, defaults) && written;
}

std::optional<DefaultDisk> loadDefaultDisk(const desktop::Defaults& defaults) {
  const std::optional<std::string> path = defaults.textValue(kDefaultDiskKey);
  if (!path || path->empty()) return std::nullopt;
  if (auto name = defaults.textValue(kDefaultDiskNameKey)) return DefaultDisk{*path, *name};
  // "/mnt/Back/" is trimmed to "/mnt/Back" and named "Back", while "/" stays whole. The returned
  // path keeps its trailing slash.
  std::string trimmed = *path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return DefaultDisk{*path, slash == std::string::npos || trimmed == "/" ? trimmed : trimmed.substr(slash + 1)};
}

bool needsDefaultDiskPlacement(const std::string& drive, const desktop::Defaults& defaults) {
  if (!loadDefaultDisk(defaults)) return false;
  return !placedDrives(defaults).contains(drive);
}

void markPlacedDrive(const std::string& drive, desktop::Defaults& defaults) {
  std::set<std::string> placed = placedDrives(defaults);
  // A drive already in the set costs no write.
  if (placed.insert(drive).second) writePlaced(placed, defaults);
}

std::optional<uint64_t> usableFreeBytes(std::optional<int64_t> important, std::optional<int64_t> available,
                                        const std::string& path) {
  const uint64_t plain = available && *available > 0 ? static_cast<uint64_t>(*available) : 0;
  const uint64_t weighed = important && *important > 0 ? static_cast<uint64_t>(*important) : 0;
  if (important && weighed >= 1) return std::max(weighed, plain);
  if (available && plain > 0) {
    desktop::appLogger("storage").log(
        "%{public}s: macOS gave no important-usage figure (%{public}s); using statfs free space, %{public}llu "
        "bytes, which leaves out purgeable space",
        path, important ? std::to_string(weighed) : std::string("none"), plain);
    return plain;
  }
  // Known figures that are 0 or below give 0, which differs from unknown.
  if (!important && !available) return std::nullopt;
  return 0;
}

std::optional<uint64_t> volumeFreeBytes(const std::string& path) {
  struct statvfs disk {};
  if (::statvfs(path.c_str(), &disk) != 0) return std::nullopt;
  // f_bavail counts units of f_frsize bytes: 1000 units of 4096 give 4096000. Both are widened
  // before multiplying.
  return static_cast<uint64_t>(disk.f_bavail) * static_cast<uint64_t>(disk.f_frsize);
}

}  // namespace pelk::app::models
