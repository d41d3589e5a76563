// The presence views' QML (qml_tests/tst_*.qml), headless, against the linked Pelk.Presence.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)

QUICK_TEST_MAIN(presence_qml)
