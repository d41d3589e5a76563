#include "platform/desktop/internal_disk.h"

#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace pelk::desktop {
namespace {

std::string firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool isInternalDisk(dev_t device, const std::string& sys) {
  namespace fs = std::filesystem;
  const fs::path entry =
      fs::path(sys) / "dev" / "block" / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
  std::error_code failed;
  const fs::path real = fs::canonical(entry, failed);
  if (failed) return false;
  if (real.string().find("/usb") != std::string::npos) return false;
  const fs::path disk = fs::exists(real / "partition", failed) ? real.parent_path() : real;
  return firstLine(disk / "removable") == "0";
}

}  // namespace pelk::desktop
