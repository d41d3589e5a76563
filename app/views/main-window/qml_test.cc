// The main window's QML views (qml_tests/tst_*.qml), headless, against the linked Pelk.MainWindow.
// The engine's "poster" provider is a recording one, reached from the tests as `posters`; item verbs
// that record their calls are made through `recordedVerbs`, window actions that do through
// `recordedActions`, and files are dragged in through `fileDrag`.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

#include "app/views/main-window/testing/file_drag.h"
#include "app/views/main-window/testing/recording_item_verbs.h"
#include "app/views/main-window/testing/recording_poster_provider.h"
#include "app/views/main-window/testing/recording_window_actions.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)

using pelk::app::views::testing::PosterDesk;
using pelk::app::views::testing::PosterRequests;
using pelk::app::views::testing::FileDrag;
using pelk::app::views::testing::RecordingItemVerbs;
using pelk::app::views::testing::RecordingPosterProvider;
using pelk::app::views::testing::RecordingWindowActions;

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    auto requests = std::make_shared<PosterRequests>();
    engine->addImageProvider(QStringLiteral("poster"), new RecordingPosterProvider(requests));
    desk_ = std::make_unique<PosterDesk>(requests);
    engine->rootContext()->setContextProperty("posters", desk_.get());
    engine->rootContext()->setContextProperty("recordedVerbs", &verbs_);
    engine->rootContext()->setContextProperty("fileDrag", &drag_);
    engine->rootContext()->setContextProperty("recordedActions", &actions_);
  }

 private:
  std::unique_ptr<PosterDesk> desk_;
  RecordingItemVerbs verbs_;
  RecordingWindowActions actions_;
  FileDrag drag_;
};

QUICK_TEST_MAIN_WITH_SETUP(main_window_qml, Setup)
#include "qml_test.moc"
