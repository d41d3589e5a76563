// The shared controls' QML tests (controls_tests/tst_*.qml), run against the linked Pelk.Design.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)

QUICK_TEST_MAIN(pelk_design_controls)
