/*
 * Turns a meter's fraction into a clamped fill width and an unclamped percent, and places the
 * sheen's band from a time and a fill. The sheen functions expect a width such as meterFill
 * returns, not a fraction. Nothing is kept between calls.
 */
#include "app/design/labels/meter.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pelk::design {

double meterFill(double width, double fraction) {
  // NaN fails both comparisons below and so keeps this 1.
  double c = 1;
  if (fraction < 0) {
    c = 0;
  } else if (fraction < 1) {
    c = fraction;
  }
  return width * c;
}

bool meterSheenRuns(bool live, bool reduce_motion, double fill) { return live && !reduce_motion && fill > 8; }

double meterSheenOffset(double seconds, double fill) {
  double p = std::fmod(seconds, 1.8);
  // fmod keeps the sign of its first argument: -0.5 seconds gives -0.5, which becomes 1.3.
  if (p < 0) p += 1.8;
  return (p / 1.8) * (fill + 16) - 16;
}

long long truncatedPercent(double fraction) {
  const double product = fraction * 100;
  const double nearest = std::round(product);
  // 0.29 * 100 lands just under 29 and snaps to it; 99.9 is 0.1 away from 100 and is cut to 99.
  const double percent = std::abs(product - nearest) < 1e-9 ? nearest : std::trunc(product);
  long long whole = 0;
  if (std::isnan(percent)) {
    whole = 0;
  } else if (percent >= double(std::numeric_limits<long long>::max())) {
    // The limit as a double rounds up to 2^63, one past the range, so a percent equal to it must
    // stop here too, before the cast.
    whole = std::numeric_limits<long long>::max();
  } else if (percent <= double(std::numeric_limits<long long>::min())) {
    whole = std::numeric_limits<long long>::min();
  } else {
    whole = static_cast<long long>(percent);
  }
  return whole;
}

std::string meterPercentText(double fraction) { return std::to_string(truncatedPercent(fraction)) + " percent"; }

}  // namespace pelk::design
