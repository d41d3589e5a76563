// The device's settings pages (qml_tests/tst_*.qml), headless, over the pages' scene: a canned
// snapshot and a scripted service.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_DeviceSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_DeviceSettingsScenesPlugin)

QUICK_TEST_MAIN(device_settings_qml)
