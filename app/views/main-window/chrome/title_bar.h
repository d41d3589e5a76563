#pragma once
// TitleBar: where the window's own buttons (close, minimise, maximise: the lights) ended up, as a
// value the window bar reads to leave room for them and to draw their wells. `leading` is the x just
// right of the rightmost button on the window's left, rounded to a whole point (0 when none sits
// there, and in full screen); `trailing` is how far in from the window's right edge the leftmost
// button on its right starts, rounded likewise (0 when none sits there, and in full screen);
// `seated` is true once the chrome has placed the buttons in its band (false before that and in full
// screen); `lights` are their frames in window coordinates from the window's top-left corner, left to
// right. A value is equal to another when all four agree. A default-made value is the standard one:
// what a window starts with before the chrome reports, and the lights the chrome reports in full
// screen.
//
// Thread-safety: a plain value; copy it freely between threads.

#include <QList>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class TitleBar {
  Q_GADGET
  QML_VALUE_TYPE(titleBar)
  Q_PROPERTY(qreal leading READ leading CONSTANT)
  Q_PROPERTY(qreal trailing READ trailing CONSTANT)
  Q_PROPERTY(bool seated READ seated CONSTANT)
  Q_PROPERTY(QList<QRectF> lights READ lights CONSTANT)

 public:
  // The band the lights sit in, the first light's x, the step from one light to the next and a
  // light's side, in points.
  static constexpr qreal kBand = 80;
  static constexpr qreal kFirstLight = 32;
  static constexpr qreal kPitch = 23;
  static constexpr qreal kLightSide = 14;

  // The standard value: three 14 by 14 lights at x 32, 55 and 78, y 33; leading 92; not seated.
  TitleBar();
  TitleBar(qreal leading, bool seated, QList<QRectF> lights, qreal trailing = 0)
      : leading_(leading), trailing_(trailing), seated_(seated), lights_(std::move(lights)) {}
  static TitleBar standard() { return TitleBar(); }

  // The frame of the i-th button from the left in the band's own coordinates: centred in the band's
  // height, rounded to whole points.
  static QRectF lightInBand(int i);
  // The frame of the i-th of `count` buttons on the band's right, for a band `width` wide: placed as
  // those on the left are, mirrored, so the last one ends 32 in from the right edge.
  static QRectF lightInBandFromRight(int i, int count, qreal width);

  qreal leading() const { return leading_; }
  qreal trailing() const { return trailing_; }
  bool seated() const { return seated_; }
  QList<QRectF> lights() const { return lights_; }

  friend bool operator==(const TitleBar& a, const TitleBar& b) {
    return a.leading_ == b.leading_ && a.trailing_ == b.trailing_ && a.seated_ == b.seated_ && a.lights_ == b.lights_;
  }
  friend bool operator!=(const TitleBar& a, const TitleBar& b) { return !(a == b); }

 private:
  qreal leading_;
  qreal trailing_ = 0;
  bool seated_;
  QList<QRectF> lights_;
};

}  // namespace pelk::app::views
