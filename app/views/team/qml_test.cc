// The team views (qml_tests/tst_*.qml), headless, against the linked modules.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TeamPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_Team_TestingPlugin)

QUICK_TEST_MAIN(team_qml)
