/*
 * Carries one alert to its QML window and the answer back. The window gets the model as its
 * initial property, and the model's signal ends the local event loop. The answer is then read from
 * the model, not from the signal.
 */
#include "app/spine/relocation/views/relocation_alert.h"

#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>

#include "platform/desktop/app_log.h"

namespace pelk::spine {

RelocationAlert::RelocationAlert(const AppMove::Alert& alert, QObject* parent)
    : QObject(parent), title_(QString::fromStdString(alert.title)), message_(QString::fromStdString(alert.message)) {
  for (const std::string& b : alert.buttons) buttons_ << QString::fromStdString(b);
}

void RelocationAlert::press(int index) {
  // The first answer stands: a later call neither changes it nor emits again.
  if (answered_) return;
  answered_ = true;
  // With two buttons, 1 stays 1, while 2 becomes -1.
  answer_ = index >= 0 && index < buttons_.size() ? index : -1;
  emit pressed(answer_);
}

int showAlertModally(const AppMove::Alert& alert) {
  // Declared before the engine, so it is destroyed after the QML that uses it.
  RelocationAlert model(alert);
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  engine.setInitialProperties({{QStringLiteral("alert"), QVariant::fromValue(&model)}});
  QEventLoop loop;
  QObject::connect(&model, &RelocationAlert::pressed, &loop, &QEventLoop::quit);
  engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Relocation/views/AlertWindow.qml")));
  if (engine.rootObjects().isEmpty()) return -1;
  desktop::appLogger("host").debug("showing the alert \"%{public}s\"", alert.title);
  if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front())) {
    window->requestActivate();
    window->raise();
  }
  // An answer given before exec() has already emitted its signal, so waiting for it here would
  // never end.
  if (!model.answered()) loop.exec();
  return model.answer();
}

}  // namespace pelk::spine
