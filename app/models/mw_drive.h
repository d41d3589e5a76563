// MWDrive: a drive as the main window shows it. The root view builds a fresh one for each drive
// on every beat.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::app::views {

struct MWDrive {
  std::string id;
  std::string name;
  std::optional<std::string> image;  // the source of the picture that stands for the drive
  std::string colour;                // the drive's colour name, from the palette
  bool mounted = false;
  std::string line;  // the status line under its name
  std::optional<std::string> sharedBy;  // who shared it with this person, a Guest
  std::optional<int64_t> guestEnds;     // Unix milliseconds
  bool working = false;                 // a mount or an eject is running
  std::optional<std::string> mountFailure;

  bool operator==(const MWDrive&) const = default;
};

}  // namespace pelk::app::views
