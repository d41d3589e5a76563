// makeDriveIcon: a drive's volume icon made from its colour's artwork (a PNG, at least 512 pixels
// a side): the art scaled to 16, 32, 128 and 256 pixels and to twice each, every size a PNG element
// of one ICNS file, written to "<icons folder>/<drive id>.icns" through a temporary beside it that
// is renamed over it, so the SMB server never serves half an icon. Nothing else is left behind.
// Answers none on success, else the sentence: "no art for " + colour, "not a drive id: " + id,
// "no app group container", or what failed while writing.
//
// Thread-safety: any thread (QImage only); blocking on the file system, so callers run it off the
// GUI thread.
#pragma once

#include <optional>
#include <string>

namespace pelk::desktop {

struct DriveIconPlaces {
  std::string art_prefix = ":/DriveColors/";  // + colour + ".png"
  std::optional<std::string> icons;           // the icons folder; none without a container
};

std::optional<std::string> makeDriveIcon(const std::string& colour, const std::string& drive_id,
                                         const DriveIconPlaces& places);

}  // namespace pelk::desktop
