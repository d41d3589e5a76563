// The column view's QML (qml_tests/tst_*.qml), headless, against the linked Pelk.Columns. The tests
// get `testFolder`, a temporary folder of their own for the defaults file the density writes, and
// read numbers as en_US groups them, whatever the machine's locale.
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <unicode/locid.h>

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_ColumnsPlugin)

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("testFolder", folder_.path());
  }

 private:
  QTemporaryDir folder_;
};

QUICK_TEST_MAIN_WITH_SETUP(columns_qml, Setup)
#include "qml_test.moc"
