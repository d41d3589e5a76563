// The main window headless (qml_tests/tst_*.qml): its scene over an application state of the
// test's, as `scene` and `appState`, on a screen of 1920 by 1200.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <memory>

#include "app/spine/state/main_window_scene.h"
#include "app/spine/state/testing/test_pieces.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AppPlugin)

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    if (!home_) home_ = std::make_unique<pelk::testing::TempDir>("main-window-home");
    state_ = std::make_unique<pelk::spine::AppState>(pelk::spine::testing::testPieces(home_->path()));
    // The engine's child: it goes with the engine whose windows it made.
    auto* scene = new pelk::spine::MainWindowScene(*engine, *state_, {}, {}, engine);
    engine->rootContext()->setContextProperty(QStringLiteral("scene"), scene);
    engine->rootContext()->setContextProperty(QStringLiteral("appState"), state_.get());
  }

 private:
  std::unique_ptr<pelk::testing::TempDir> home_;
  std::unique_ptr<pelk::spine::AppState> state_;
};

QUICK_TEST_MAIN_WITH_SETUP(main_window, Setup)
#include "main_window_qml_test.moc"
