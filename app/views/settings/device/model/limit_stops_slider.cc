#include "app/views/settings/device/model/limit_stops_slider.h"

#include <algorithm>
#include <cmath>

namespace pelk::app::views {

int64_t stopIndex(std::span<const int64_t> stops, int64_t limitGB) {
  int64_t index = 0;
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i] <= limitGB) index = static_cast<int64_t>(i);
  return index;
}

int64_t snap(std::span<const int64_t> stops, double value, int64_t limitGB) {
  if (stops.empty()) return limitGB;
  const double last = static_cast<double>(stops.size() - 1);
  // A NaN from a broken drag lands on the first stop rather than reading past the list.
  const double held = std::isnan(value) ? 0.0 : std::clamp(std::round(value), 0.0, last);
  return stops[static_cast<size_t>(held)];
}

int64_t sliderTop(std::span<const int64_t> stops) {
  return std::max<int64_t>(static_cast<int64_t>(stops.size()) - 1, 1);
}

}  // namespace pelk::app::views
