// The versions sheet's QML (qml_tests/tst_*.qml), headless, against the linked Pelk.Versions and a
// controller over a scripted daemon (Pelk.Versions.Testing). `accessibility` reads an item as
// assistive tools read it, through its accessible interface, with the tools listening.
#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_VersionsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_Versions_TestingPlugin)

class Accessibility : public QObject {
  Q_OBJECT

 public:
  // {known, name, disabled, focusable, actions}: `known` false when the item has no interface.
  Q_INVOKABLE QVariantMap read(QObject* item) const {
    QAccessible::setActive(true);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(item);
    if (!shown) return {{QStringLiteral("known"), false}};
    QAccessibleActionInterface* actions = shown->actionInterface();
    return {{QStringLiteral("known"), true},
            {QStringLiteral("name"), shown->text(QAccessible::Name)},
            {QStringLiteral("disabled"), bool(shown->state().disabled)},
            {QStringLiteral("focusable"), bool(shown->state().focusable)},
            {QStringLiteral("actions"), actions ? actions->actionNames() : QStringList()}};
  }
  // Runs the item's press action as a screen reader runs it; false when it offers none.
  Q_INVOKABLE bool press(QObject* item) const {
    QAccessible::setActive(true);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(item);
    QAccessibleActionInterface* actions = shown ? shown->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
  }
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("accessibility"), &accessibility_);
  }

 private:
  Accessibility accessibility_;
};

QUICK_TEST_MAIN_WITH_SETUP(versions_qml, Setup)
#include "qml_test.moc"
