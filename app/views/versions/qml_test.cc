// The versions sheet's QML (qml_tests/tst_*.qml), headless, against the linked Pelk.Versions and a
// controller over a scripted daemon (Pelk.Versions.Testing). `accessibility` reads an item as
// assistive tools read it, through its accessible interface, with the tools listening.
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "app/design/testing/accessibility_probe.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_VersionsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_Versions_TestingPlugin)

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) { accessibility_.watch(engine); }

 private:
  pelk::design::testing::AccessibilityProbe accessibility_;
};

QUICK_TEST_MAIN_WITH_SETUP(versions_qml, Setup)
#include "qml_test.moc"
