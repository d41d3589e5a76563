// The shared controls' QML tests (controls_tests/tst_*.qml), run against the linked Pelk.Design.
// The tests read the cursor the window really shows through `windowCursor.shapeOver(item)`, and
// what a screen reader can do with an item through `accessibility`.
#include <QAccessible>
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

// What a screen reader can do with an item, as the accessibility bus offers it: its actions, and
// one of them done.
class Accessibility : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE QStringList actionsOf(QQuickItem* item) const {
    QAccessibleActionInterface* actions = actionsFor(item);
    return actions ? actions->actionNames() : QStringList();
  }
  Q_INVOKABLE void press(QQuickItem* item) const {
    if (QAccessibleActionInterface* actions = actionsFor(item)) actions->doAction(QAccessibleActionInterface::pressAction());
  }

 private:
  static QAccessibleActionInterface* actionsFor(QQuickItem* item) {
    QAccessible::setActive(true);
    QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->actionInterface() : nullptr;
  }
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("windowCursor"), &cursor_);
    engine->rootContext()->setContextProperty(QStringLiteral("accessibility"), &accessibility_);
  }

 private:
  WindowCursor cursor_;
  Accessibility accessibility_;
};

QUICK_TEST_MAIN_WITH_SETUP(pelk_design_controls, Setup)
#include "controls_test.moc"
