// VersionsAsk: the file manager asked for the versions of one file: the socket file name of the
// drive it lies on ("drive-" + the drive id's last 8 characters + ".sock") and its path inside that
// drive, as the file manager sent it.
//
// Thread-safety: plain values.
#pragma once

#include <string>

namespace pelk::app::views {

struct VersionsAsk {
  std::string socket;
  std::string path;
  bool operator==(const VersionsAsk&) const = default;
};

}  // namespace pelk::app::views
