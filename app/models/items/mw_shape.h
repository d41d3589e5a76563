// MWShape: the probed shape of a media file, which lays videos and stills out in the mosaic.
//
// Thread-safety: a plain value.
#pragma once

#include <optional>

namespace pelk::app::views {

struct MWShape {
  double aspect = 1;                // width over height
  std::optional<double> duration;  // seconds, for a video
  bool operator==(const MWShape&) const = default;
};

}  // namespace pelk::app::views
