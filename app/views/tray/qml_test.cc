// The tray's QML views (qml_tests/tst_*.qml), headless, against the linked Pelk.Tray.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Links the QML modules the views import into the test program; without these references the
// linker could drop a static plugin, and its import would fail at run time.
Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayScenesPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SafeguardsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SafeguardScenesPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MountingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_RelocationPlugin)

QUICK_TEST_MAIN(tray_qml)
