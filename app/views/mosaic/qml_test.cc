// The mosaic's QML (qml_tests/tst_*.qml), headless, against the linked Pelk.Mosaic.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MosaicPlugin)

QUICK_TEST_MAIN(mosaic_qml)
