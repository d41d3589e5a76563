#include "app/views/main-window/chrome/title_bar.h"

#include <cmath>

namespace pelk::app::views {

QRectF TitleBar::lightInBand(int i) {
  // Halves round away from zero, as std::round does.
  const qreal y = std::round((kBand - kLightSide) * 0.5);
  return {kFirstLight + kPitch * i, y, kLightSide, kLightSide};
}

TitleBar::TitleBar() : seated_(false), lights_{lightInBand(0), lightInBand(1), lightInBand(2)} {
  leading_ = std::round(lights_.back().right());
}

}  // namespace pelk::app::views
