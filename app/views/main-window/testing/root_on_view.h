// The whole window's root as the window's tests draw it: a real root view (MainWindowView) over
// the models the test hands it, with no drive clients, its defaults and a beat the test ticks;
// MainWindowRoot.qml over that view in the test's window, 1280 by 800, shown; and the items of
// one name under an item.
//
// Thread-safety: GUI thread only, after the test's QGuiApplication exists.
#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <memory>
#include <vector>

#include "app/views/main-window/main_window_view.h"
#include "app/views/main-window/testing/manual_beat_clock.h"

namespace pelk::app::views::testing {

inline std::unique_ptr<MainWindowView> rootView(MainWindowModels models) {
  MainWindowPieces pieces;
  pieces.browser.clientFor = [](const std::string&) -> BrowserPieces::Client { return nullptr; };
  pieces.browser.defaults = models.defaults;
  pieces.beat = std::make_unique<ManualBeatClock>();
  return std::make_unique<MainWindowView>(std::move(models), std::move(pieces));
}

// The root over `view` in `window`, shown; none, with the component's error in `error`, when it
// did not load.
inline std::unique_ptr<QQuickItem> showRoot(QQuickView& window, MainWindowView* view, QString& error) {
  window.engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
  QQmlComponent component(window.engine(),
                          QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/MainWindow/Shell/MainWindowRoot.qml")));
  std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(
      component.createWithInitialProperties({{QStringLiteral("view"), QVariant::fromValue(view)}})));
  if (!root) {
    error = component.errorString();
    return root;
  }
  root->setParentItem(window.contentItem());
  root->setSize(QSizeF(1280, 800));
  window.resize(1280, 800);
  window.show();
  return root;
}

// Every item named `name` under `item`, in tree order.
inline void allNamed(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
  if (!item) return;
  if (item->objectName() == name) out.push_back(item);
  for (QQuickItem* child : item->childItems()) allNamed(child, name, out);
}

}  // namespace pelk::app::views::testing
