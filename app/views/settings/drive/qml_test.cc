// A drive's settings page (qml_tests/tst_*.qml), headless, over the scripted service.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MountingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_DriveSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_DriveSettings_TestingPlugin)

QUICK_TEST_MAIN(drive_settings_qml)
