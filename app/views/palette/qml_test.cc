// The palette's QML views (qml_tests/tst_*.qml), headless, against the linked Pelk.Palette.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PalettePlugin)

QUICK_TEST_MAIN(palette_qml)
