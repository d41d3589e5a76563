/*
 * Computes button frames from the class's constants, the right-hand row by mirroring the left-hand
 * one.
 */
#include "app/views/main-window/chrome/title_bar.h"

#include <cmath>

namespace pelk::app::views {

QRectF TitleBar::lightInBand(int i) {
  // Halves round away from zero, as std::round does.
  const qreal y = std::round((kBand - kLightSide) * 0.5);
  return {kFirstLight + kPitch * i, y, kLightSide, kLightSide};
}

QRectF TitleBar::lightInBandFromRight(int i, int count, qreal width) {
  // For width 520 and count 3, button 2 mirrors light 0, which spans x 32 to 46, and so spans 474
  // to 488.
  const QRectF mirrored = lightInBand(count - 1 - i);
  return {width - mirrored.right(), mirrored.y(), mirrored.width(), mirrored.height()};
}

TitleBar::TitleBar()
    : leading_(std::round(lightInBand(2).right())),
      seated_(false),
      lights_{lightInBand(0), lightInBand(1), lightInBand(2)} {}

}  // namespace pelk::app::views
