// The main window's QML views (qml_tests/tst_*.qml), headless, against the linked Pelk.MainWindow.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)

QUICK_TEST_MAIN(main_window_qml)
