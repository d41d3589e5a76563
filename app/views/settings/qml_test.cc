// The settings foundation's shared QML (qml_tests/tst_*.qml), headless, against the linked
// Pelk.Settings.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)

QUICK_TEST_MAIN(settings_qml)
