// The new-drive sheet's views (qml_tests/tst_*.qml), headless, against the linked Pelk.CreateDrive
// and the modules it draws with.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_UpdatesPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_FirstRunPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MountingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_CreateDrivePlugin)

QUICK_TEST_MAIN(create_drive_qml)
