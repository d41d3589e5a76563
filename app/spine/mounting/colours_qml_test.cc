// The drive colours in QML (qml_tests/tst_*.qml), headless, against the linked Pelk.Mounting.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Pelk_MountingPlugin)

QUICK_TEST_MAIN(mounting_colours_qml)
