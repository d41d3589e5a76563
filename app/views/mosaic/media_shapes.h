// The real shape of a still or a clip on this device, read from the file's header or the clip's
// metadata, never from its pictures: a folder of large photographs is shaped without decoding one.
//
// Thread-safety: any thread; each call reads its own file. Both block: call them off the GUI thread.
#pragma once

#include <optional>
#include <string>

#include "app/models/items/mw_shape.h"

namespace pelk::app::views {

// A child probing a clip gets this long before it is stopped.
inline constexpr double kClipProbeSeconds = 5;

// The still's pixel size from its header, turned by the orientation the header records (the
// quarter turns swap width and height); no duration. None when the format is not one Qt reads or
// the header gives no size.
std::optional<MWShape> stillShape(const std::string& path);

// The clip's first video stream and running time, from a gst-discoverer-1.0 child that gets
// `seconds` to answer. None when the child fails, finds no video, or runs out of time; a probe of
// the same file still under way is not started again (none at once).
std::optional<MWShape> clipShape(const std::string& path, double seconds = kClipProbeSeconds);

}  // namespace pelk::app::views
