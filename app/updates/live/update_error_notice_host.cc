#include "app/updates/live/update_error_notice_host.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariant>

#include "app/updates/update_controller.h"
#include "app/updates/update_error_notice.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::updates {

std::unique_ptr<QObject> attachErrorNotice(QQmlEngine& engine, UpdateController& controller) {
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Updates/UpdateErrorNotice.qml")));
  auto made = std::make_unique<UpdateErrorNotice>();
  std::unique_ptr<QObject> window(component.createWithInitialProperties(
      {{QStringLiteral("notice"), QVariant::fromValue<QObject*>(made.get())}}));
  if (!window) {
    desktop::appLogger("update").error("the update error notice did not load: %{public}s",
                                       component.errorString().toStdString());
    return nullptr;
  }
  // The value lives as long as its window, which owns it.
  UpdateErrorNotice* notice = made.release();
  notice->setParent(window.get());
  QPointer<UpdateErrorNotice> shown(notice);
  controller.setShowError([shown](const std::string&, const std::string& text) {
    // Our errors carry no recovery suggestion: the notice reads "Update Error!" over the text.
    if (shown) shown->show(QString::fromStdString(text));
  });
  return window;
}

}  // namespace pelk::app::updates
