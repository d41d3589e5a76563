/*
 * Compiles a QML snippet with a new view's own engine and shows the resulting item in that view,
 * which the caller then owns.
 */
#include "app/design/testing/live_view.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace pelk::design::testing {

std::unique_ptr<QQuickView> showQml(const char* qml, int width, int height, QString* why) {
  auto view = std::make_unique<QQuickView>();
  QQmlComponent component(view->engine());
  component.setData(QByteArray("import QtQuick\nimport Pelk.Design\n") + qml, QUrl(QStringLiteral("qrc:/live_view.qml")));
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    *why = component.errorString();
    return nullptr;
  }
  view->setContent(QUrl(), &component, root);
  view->resize(width, height);
  view->show();
  return view;
}

}  // namespace pelk::design::testing
