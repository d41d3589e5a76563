/*
 * Finds a volume's label by comparing device numbers: the device a folder lies on against the
 * block devices that a folder of label links leads to. volumeLabel gets the folder's number and
 * deviceLabel searches the links for it, while volumeLabelOf puts kThisDevice in place of a
 * missing label. homeVolumeName does this once for the home folder and keeps the result.
 */
#include "platform/desktop/home_volume.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

namespace pelk::desktop {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev writes a space as \x20 (and any byte it will not put in a name the same way).
std::string decode_label(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // In "Work\x20Disk" the digits 2 and 0 give 2 * 16 + 0 = 32, a space, and i moves past all
    // four characters. A backslash without two hex digits after it is kept as it stands.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      int hi = hex_digit(name[i + 2]), lo = hex_digit(name[i + 3]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> deviceLabel(dev_t device, const std::string& labels) {
  DIR* dir = ::opendir(labels.c_str());
  if (!dir) return std::nullopt;
  std::string found;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat dev {};
    // stat follows the link to the device node, whose own number is st_rdev; st_dev would be that
    // of the file system holding the node. Broken links and anything but block devices are passed
    // over.
    if (::stat((labels + "/" + name).c_str(), &dev) != 0 || !S_ISBLK(dev.st_mode)) continue;
    if (dev.st_rdev == device) {
      found = decode_label(name);
      break;
    }
  }
  ::closedir(dir);
  if (found.empty()) return std::nullopt;
  return found;
}

std::optional<std::string> volumeLabel(const std::string& folder, const std::string& labels) {
  struct stat home {};
  if (::stat(folder.c_str(), &home) != 0) return std::nullopt;
  return deviceLabel(home.st_dev, labels);
}

std::string volumeLabelOf(const std::string& folder, const std::string& labels) {
  return volumeLabel(folder, labels).value_or(kThisDevice);
}

const std::string& homeVolumeName() {
  // Runs on the first call only, so a later change of HOME or of the label is not seen. An unset
  // or empty HOME falls back to the root folder.
  static const std::string name = [] {
    const char* home = std::getenv("HOME");
    return volumeLabelOf(home && *home ? home : "/", "/dev/disk/by-label");
  }();
  return name;
}

}  // namespace pelk::desktop
