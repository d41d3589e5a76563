#include "app/updates/live/update_error_notice_host.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariant>

#include "app/updates/update_controller.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::updates {

std::unique_ptr<QObject> attachErrorNotice(QQmlEngine& engine, UpdateController& controller) {
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Updates/UpdateErrorNotice.qml")));
  std::unique_ptr<QObject> window(component.create());
  if (!window) {
    desktop::appLogger("update").error("the update error notice did not load: %{public}s",
                                       component.errorString().toStdString());
    return nullptr;
  }
  QPointer<QObject> shown(window.get());
  controller.setShowError([shown](const std::string&, const std::string& text) {
    // Our errors carry no recovery suggestion: the notice reads "Update Error!" over the text.
    if (shown) {
      QMetaObject::invokeMethod(shown, "show", Q_ARG(QVariant, QString::fromStdString(text)),
                                Q_ARG(QVariant, QString()));
    }
  });
  return window;
}

}  // namespace pelk::app::updates
