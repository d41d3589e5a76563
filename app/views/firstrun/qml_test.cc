// The first run's blocks, room and cards (qml_tests/tst_*.qml), headless, against the linked
// Pelk.FirstRun and the modules it draws with.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_UpdatesPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_FirstRunPlugin)

QUICK_TEST_MAIN(firstrun_qml)
