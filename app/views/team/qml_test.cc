// The team views (qml_tests/tst_*.qml), headless, against the linked modules; `imageRequests` is
// every address their engine was asked to fetch, and `accessibility` reads an item as assistive
// tools read it.
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "app/design/testing/accessibility_probe.h"
#include "app/design/testing/image_requests.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SharePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TeamPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_Team_TestingPlugin)

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    requests_.watch(engine);
    accessibility_.watch(engine);
  }

 private:
  pelk::design::testing::AccessibilityProbe accessibility_;
  pelk::design::testing::ImageRequests requests_;
};

QUICK_TEST_MAIN_WITH_SETUP(team_qml, Setup)
#include "qml_test.moc"
