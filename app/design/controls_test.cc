// The shared controls' QML tests (controls_tests/tst_*.qml), run against the linked Pelk.Design.
// The tests read the cursor the window really shows through `windowCursor.shapeOver(item)`.
#include <QCursor>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)

class WindowCursor : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE int shapeOver(QQuickItem* item) const {
    return item && item->window() ? int(item->window()->cursor().shape()) : -1;
  }
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("windowCursor"), &cursor_);
  }

 private:
  WindowCursor cursor_;
};

QUICK_TEST_MAIN_WITH_SETUP(pelk_design_controls, Setup)
#include "controls_test.moc"
