// The main window shell's views (qml_tests/tst_*.qml), headless, against the linked modules, with
// the stand-ins of Pelk.MainWindow.Shell.Testing: window actions that record their calls and a
// wall scroll that records the shell's steering; files are dragged in through `fileDrag`, and a
// defaults file the views may write goes in `testFolder`, a temporary folder of the run's own.
// `freshSignIn` is a real FreshSignIn without an account model, whose question
// `freshAsker.ask(title)` opens as a caller does; `freshAsker.answers` counts the answers it gave.
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "app/account/fresh_sign_in.h"
#include "app/views/main-window/testing/file_drag.h"

#include "app/views/main-window/testing/window_plugins.h"

Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_Shell_TestingPlugin)

class FreshAsker : public QObject {
  Q_OBJECT
  Q_PROPERTY(int answers MEMBER answers_ NOTIFY answered)

 public:
  explicit FreshAsker(pelk::app::account::FreshSignIn& fresh) : fresh_(fresh) {}
  Q_INVOKABLE void ask(const QString& title) {
    fresh_.token(title.toStdString(), [this](std::optional<std::string>) {
      ++answers_;
      emit answered();
    });
  }

 signals:
  void answered();

 private:
  pelk::app::account::FreshSignIn& fresh_;
  int answers_ = 0;
};

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->rootContext()->setContextProperty("fileDrag", &drag_);
    engine->rootContext()->setContextProperty("testFolder", folder_.path());
    engine->rootContext()->setContextProperty("freshSignIn", &fresh_);
    engine->rootContext()->setContextProperty("freshAsker", &asker_);
  }

 private:
  pelk::app::views::testing::FileDrag drag_;
  QTemporaryDir folder_;
  pelk::app::account::FreshSignIn fresh_;
  FreshAsker asker_{fresh_};
};

QUICK_TEST_MAIN_WITH_SETUP(main_window_shell_qml, Setup)
#include "qml_test.moc"
