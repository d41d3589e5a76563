// The main window shell's views (qml_tests/tst_*.qml), headless, against the linked modules, with
// the stand-ins of Pelk.MainWindow.Shell.Testing: window actions that record their calls and a
// wall scroll that records the shell's steering.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_Shell_TestingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)

QUICK_TEST_MAIN(main_window_shell_qml)
