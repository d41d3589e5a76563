// The test sheet over a Safeguards' panel (qml_tests/tst_*.qml), headless.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SafeguardsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SafeguardScenesPlugin)

QUICK_TEST_MAIN(safeguard_sheet)
