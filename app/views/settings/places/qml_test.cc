// The places' own pages (qml_tests/tst_*.qml), headless, against the linked Pelk.Places and the
// modules whose views it places.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayScenesPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SafeguardsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MountingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_RelocationPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PalettePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PlacesPlugin)

QUICK_TEST_MAIN(places_qml)
