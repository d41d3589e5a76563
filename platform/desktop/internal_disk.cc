/*
 * Finds a block device in the kernel's device tree by its numbers, steps from a partition up to
 * its disk, and judges the disk by its removable flag and its path.
 */
#include "platform/desktop/internal_disk.h"

#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace pelk::desktop {
namespace {

std::optional<std::string> firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

}  // namespace

std::optional<bool> isInternalDisk(dev_t device, const std::string& sys) {
  namespace fs = std::filesystem;
  const fs::path entry =
      fs::path(sys) / "dev" / "block" / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
  std::error_code failed;
  // The entry is a link; only its resolved path shows the parent disk and the buses above it.
  const fs::path real = fs::canonical(entry, failed);
  if (failed) return std::nullopt;
  const fs::path disk = fs::exists(real / "partition", failed) ? real.parent_path() : real;
  const std::optional<std::string> removable = firstLine(disk / "removable");
  if (!removable) return std::nullopt;
  // A USB disk may report "0" as well, so a path through /usb1 still answers false.
  return *removable == "0" && disk.string().find("/usb") == std::string::npos;
}

}  // namespace pelk::desktop
