// The main window shell's views (qml_tests/tst_*.qml), headless, against the linked modules, with
// the stand-ins of Pelk.MainWindow.Shell.Testing: window actions that record their calls and a
// wall scroll that records the shell's steering; files are dragged in through `fileDrag`, and a
// defaults file the views may write goes in `testFolder`, a temporary folder of the run's own.
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "app/views/main-window/testing/file_drag.h"

#include "app/views/main-window/testing/window_plugins.h"

Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_Shell_TestingPlugin)

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("fileDrag", &drag_);
    engine->rootContext()->setContextProperty("testFolder", folder_.path());
  }

 private:
  pelk::app::views::testing::FileDrag drag_;
  QTemporaryDir folder_;
};

QUICK_TEST_MAIN_WITH_SETUP(main_window_shell_qml, Setup)
#include "qml_test.moc"
