// One layout pass of the justified mosaic: the width it really has (its measured width once it has
// one, else the width its creator expects), the width its rows are broken at (the settled width
// while the live width is at least that, else the live width, so a growing window keeps its breaks
// and a shrinking one breaks again at once), the row height it aims for, and the rows, laid out at
// the layout width with a gap of 4 and rescaled to the live width.
//
// Thread-safety: pure; any thread.
#pragma once

#include <optional>
#include <vector>

#include "app/views/mosaic/model/mosaic_layout.h"

namespace pelk::app::views {

inline constexpr double kMosaicGap = 4;

struct MosaicPass {
  double liveWidth = 0;
  double layoutWidth = 0;
  double target = 0;
  std::vector<MosaicLayout::Row> rows;
};

// A sixth of the layout width (0.16 of it, rounded half away from zero), held within [160, 288].
double derivedTarget(double layoutWidth);

// `measured` of 0 or below (nothing measured yet) leaves the live width at `width`.
MosaicPass mosaicPass(const std::vector<double>& aspects, double width, double measured,
                      std::optional<double> target, std::optional<double> rest);

}  // namespace pelk::app::views
