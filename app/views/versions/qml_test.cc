// The versions sheet's QML (qml_tests/tst_*.qml), headless, against the linked Pelk.Versions and a
// controller over a scripted daemon (Pelk.Versions.Testing).
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_VersionsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_Versions_TestingPlugin)

QUICK_TEST_MAIN(versions_qml)
