/*
 * Splits the making of a QML item into its two halves and applies the initial properties and
 * motion settings in between.
 */
#include "app/design/testing/made_with_motion.h"

#include <QQmlComponent>

#include "app/design/environment.h"

namespace pelk::design::testing {

std::unique_ptr<QQuickItem> makeWithMotion(QQmlEngine& engine, const QByteArray& qml, const QUrl& name,
                                           MotionSettings motion, const QVariantMap& initial) {
  QQmlComponent component(&engine);
  component.setData(qml, name);
  auto* item = qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext()));
  if (!item) {
    qWarning("%s", qPrintable(component.errorString()));
    return nullptr;
  }
  if (!initial.isEmpty()) component.setInitialProperties(item, initial);
  Environment* env = Environment::of(item);
  env->setReduceMotion(motion.reduceMotion);
  env->setMotionStill(motion.motionStill);
  // Component.onCompleted handlers run in here, so whatever they should see has to be set above.
  component.completeCreate();
  return std::unique_ptr<QQuickItem>(item);
}

}  // namespace pelk::design::testing
