// The update views (qml_tests/tst_*.qml), headless, against the linked Pelk.Updates.
#include <QtQuickTest>

QUICK_TEST_MAIN(updates_views_qml)
