// The room's film: its film and still are in the application's resources, and a missing resource
// is said once under "first-run" however often it is asked for; no player exists under reduce
// motion or the still flag, and turning them off makes one; and the room's own film plays once the
// window's first frame is on screen and never stays loading, on two cores beside busy loops. Waits
// are on the player, bounded generously.

#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QImage>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <sched.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/design/environment.h"
#include "app/design/testing/made_with_motion.h"
#include "app/design/testing/quick_find.h"
#include "app/views/firstrun/first_run_values.h"
#include "platform/desktop/testing/log_capture.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_UpdatesPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_FirstRunPlugin)

// What the media stack keeps to the end of the program is not ours (see the player page's test).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpulse.so\nleak:libglib-2.0.so\nleak:_dl_map_object_deps\nleak:libQt6Multimedia.so\n"
         "leak:libQt6Core.so\n";
}
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace {

using pelk::design::testing::findNamed;

constexpr int kWaitMs = 120000;

}  // namespace

class FirstRunFilmTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  std::unique_ptr<QQuickItem> makeFilm(QQmlEngine& engine, const QUrl& clip, bool reduceMotion, bool motionStill) {
    return pelk::design::testing::makeWithMotion(engine, "import QtQuick\nimport Pelk.FirstRun\nFRFilm { width: 320; height: 180 }",
                                                 QUrl(QStringLiteral("qrc:/film.qml")), {reduceMotion, motionStill},
                                                 {{QStringLiteral("loopUrl"), clip}});
  }

 private slots:
  void theRoomsFilmAndStillAreTheApplicationsOwn() {
    pelk::desktop::testing::LogCapture log;
    QCOMPARE(pelk::app::views::firstrun::firstRunLoopUrl(), QUrl(QStringLiteral("qrc:/first-run/first-run-loop.mp4")));
    QCOMPARE(pelk::app::views::firstrun::firstRunFilmStill(), QUrl(QStringLiteral("qrc:/first-run/FirstRunFilm.png")));
    QVERIFY(log.matching("missing").empty());
    // The still is a picture the room can draw, as wide as the film.
    const QImage still(QStringLiteral(":/first-run/FirstRunFilm.png"));
    QCOMPARE(still.size(), QSize(512, 288));
  }

  void aMissingResourceIsSaidOnce() {
    pelk::desktop::testing::LogCapture log;
    std::once_flag once;
    QUrl found;
    for (int i = 0; i < 3; ++i) {
      QVERIFY(pelk::app::views::firstrun::resourceOnce(once, found, QStringLiteral("/first-run/gone.mp4"),
                                                       "gone.mp4 is missing from the bundle")
                  .isEmpty());
    }
    const auto said = log.matching("gone.mp4 is missing from the bundle");
    QCOMPARE(said.size(), size_t(1));
    QVERIFY(said[0].starts_with("pelkDrive[first-run] error: "));
  }

  void noPlayerIsMadeWhileMotionIsOff_data() {
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("motionStill");
    QTest::addColumn<bool>("player");
    QTest::newRow("motion on") << false << false << true;
    QTest::newRow("reduce motion") << true << false << false;
    QTest::newRow("the still flag") << false << true << false;
  }
  void noPlayerIsMadeWhileMotionIsOff() {
    QFETCH(bool, reduceMotion);
    QFETCH(bool, motionStill);
    QFETCH(bool, player);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    auto film = makeFilm(engine, QUrl::fromLocalFile(dir_.filePath(QStringLiteral("never.mov"))), reduceMotion, motionStill);
    QVERIFY(film);
    QCOMPARE(film->property("moving").toBool(), player);
    QCOMPARE(film->property("loop").value<QObject*>() != nullptr, player);
    if (!player) {
      // Motion allowed again, a new film is made.
      auto* env = pelk::design::Environment::of(film.get());
      env->setReduceMotion(false);
      env->setMotionStill(false);
      QVERIFY(film->property("moving").toBool());
      QVERIFY(film->property("loop").value<QObject*>() != nullptr);
    }
  }

  void theRoomsFilmPlaysAfterTheFirstFrameOnABusyMachine() {
    const QUrl clip = pelk::app::views::firstrun::firstRunLoopUrl();
    QVERIFY(!clip.isEmpty());

    // Two cores, both kept busy, as a loaded test machine is.
    cpu_set_t before;
    QCOMPARE(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c) {
      if (CPU_ISSET(c, &before)) {
        CPU_SET(c, &two);
        ++taken;
      }
    }
    QCOMPARE(sched_setaffinity(0, sizeof two, &two), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 2; ++i) {
      busy.emplace_back([&stop] {
        volatile unsigned n = 0;
        while (!stop.load(std::memory_order_relaxed)) n = n + 1;
      });
    }

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("loopUrl"), clip}});
    view.setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/FirstRun/FRFilm.qml")));
    QVERIFY2(view.rootObject(), qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
    auto* player = view.rootObject()->findChild<QMediaPlayer*>();
    QVERIFY(player);
    // Nothing is asked of the media stack before the window has drawn.
    QCOMPARE(player->source(), QUrl());
    view.resize(320, 180);
    view.show();
    const bool played = pelk::app::account::testing::spinUntil(
        [&] {
          return player->playbackState() == QMediaPlayer::PlayingState && player->position() > 0 &&
                 player->mediaStatus() != QMediaPlayer::LoadingMedia;
        },
        kWaitMs);
    const auto status = player->mediaStatus();
    stop = true;
    for (auto& t : busy) t.join();
    sched_setaffinity(0, sizeof before, &before);
    QVERIFY2(played, qPrintable(QStringLiteral("status %1, error %2").arg(int(status)).arg(player->errorString())));
    QCOMPARE(player->loops(), int(QMediaPlayer::Infinite));
    QCOMPARE(player->playbackRate(), 0.5);
    QVERIFY(!player->audioOutput());
  }
};

QTEST_MAIN(FirstRunFilmTest)
#include "film_test.moc"
