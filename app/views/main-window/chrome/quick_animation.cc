/*
 * Takes both the duration and the easing from the design's "settle" motion token, so the two stay
 * matched.
 */
#include "app/views/main-window/chrome/quick_animation.h"

#include "app/design/motion.h"

namespace pelk::app::views {

QPropertyAnimation* quickAnimation(QObject* target, const QByteArray& property, const QVariant& from,
                                   const QVariant& to, QObject* owner) {
  // Looked up on the first call and kept; the name must be a known token, since the result is
  // dereferenced below.
  static const design::MotionToken* const quick = design::findMotion("settle");
  auto* animation = new QPropertyAnimation(target, property, owner);
  animation->setDuration(design::durationMs(*quick));
  animation->setEasingCurve(design::easingFor(*quick));
  animation->setStartValue(from);
  animation->setEndValue(to);
  return animation;
}

}  // namespace pelk::app::views
