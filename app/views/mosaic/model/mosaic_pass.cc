/*
 * Settles the widths first, then the target, then the rows, because each step reads the one before
 * it.
 */
#include "app/views/mosaic/model/mosaic_pass.h"

#include <cmath>

namespace pelk::app::views {

double derivedTarget(double layoutWidth) {
  const double t = std::round(layoutWidth * 0.16);
  // The negated test also sends a NaN width to 160. A width of 1503.125 gives 240.5, which rounds
  // to 241.
  if (!(t > 160)) return 160;
  return t > 288 ? 288 : t;
}

MosaicPass mosaicPass(const std::vector<double>& aspects, double width, double measured,
                      std::optional<double> target, std::optional<double> rest) {
  MosaicPass pass;
  pass.liveWidth = measured > 0 ? measured : width;
  pass.layoutWidth = rest && pass.liveWidth >= *rest ? *rest : pass.liveWidth;
  pass.target = target ? *target : derivedTarget(pass.layoutWidth);
  pass.rows = MosaicLayout::rejustify(MosaicLayout::rows(aspects, pass.layoutWidth, pass.target, kMosaicGap),
                                      pass.layoutWidth, pass.liveWidth, kMosaicGap);
  return pass;
}

}  // namespace pelk::app::views
