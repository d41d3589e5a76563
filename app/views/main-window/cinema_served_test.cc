// The player page over clips that play. The built pelkos-daemon serves a drive (on a tmpfs of its
// own, its object store a keeping store of the test's) holding two clips gst-launch-1.0 made from
// its test pattern, both kept offline; a local folder with the same files stands as the drive's
// mount root. The browser lists the drive and makes each clip's player, and the page is shown with
// it in a window: it plays on appear, or once handed its player after it shows, and pauses on
// leaving, Space pauses and plays, a click at three quarters of the scrubber seeks to three
// quarters of the clip within a frame, mute mutes the player's sound, and a clip of 1 h 2 min 3 s
// reads 1:02:03. Every wait is on the player or the page, bounded generously. Needs root (the
// tmpfs).

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/account/testing/qt_loop.h"
#include "app/design/testing/quick_find.h"
#include "app/models/testing/served_save.h"
#include "app/models/testing/stored_daemon.h"
#include "app/spine/daemon/item_records.h"
#include "app/views/main-window/main_browser.h"
#include "app/views/main-window/mw_values_qml.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/process_run.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)

// The media stack under the player keeps what it made to the end of the program, not ours: the
// PulseAudio client's context and GLib's. GStreamer's streaming threads, started while a clip
// plays, live on to the end holding thread-local storage the leak checker's tracer crashes on, so
// it leaves thread-local storage unread; what only that storage holds then shows and is suppressed:
// the loader's list of a plugin's libraries, and what Qt keeps for each thread that calls into it
// (its thread data, from Qt Core and Qt Multimedia, whose stacks end there).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpulse.so\nleak:libglib-2.0.so\nleak:_dl_map_object_deps\nleak:libQt6Multimedia.so\n"
         "leak:libQt6Core.so\n";
}
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace {

using pelk::design::testing::findNamed;

using namespace pelk;
using namespace pelk::app;
using namespace pelk::app::views;

// A bound on each wait for the daemon or the player; a passing run never waits it out.
constexpr int kWaitMs = 60000;
// One frame of the short clip, at 25 frames a second.
constexpr qint64 kFrameMs = 40;

bool spinUntil(const std::function<bool()>& holds) { return pelk::app::account::testing::spinUntil(holds, kWaitMs); }

// `frames` of the test pattern at `rate` a second, as pictures in a QuickTime file.
bool makeClip(const std::string& path, int frames, int rate, int width, int height, std::string& why) {
  const auto made = desktop::runProcess(
      "/usr/bin/gst-launch-1.0",
      {"-q", "videotestsrc", "num-buffers=" + std::to_string(frames), "!",
       "video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
           ",framerate=" + std::to_string(rate) + "/1",
       "!", "jpegenc", "!", "qtmux", "!", "filesink", "location=" + path});
  why = made.text;
  return made.status == 0;
}


}  // namespace

class CinemaServedTest : public QObject {
  Q_OBJECT

  models::testing::StoredDaemon stored_;
  std::shared_ptr<DaemonClient> drive_;
  pelk::testing::TempDir mount_{"cinema-mount"};
  pelk::testing::TempDir home_{"cinema-home"};
  std::unique_ptr<desktop::Defaults> defaults_;
  MWPreviewCache posters_;
  std::unique_ptr<MainBrowser> browser_;
  QQuickView view_;

  std::optional<MWItem> item(const std::string& name) const {
    for (const MWItem& i : browser_->page().items) {
      if (i.name == name) return i;
    }
    return std::nullopt;
  }
  bool pin(uint64_t id) { return models::testing::pinThroughDaemon(*drive_, id, true); }
  bool uploaded() {
    return spinUntil([&] {
      auto items = listContainer(kRootContainer, *drive_);
      return items.ok() && std::none_of(items->begin(), items->end(), [](const FileProviderItem& i) { return i.owed; });
    });
  }

  // The page for the clip with its player, filling the window.
  std::unique_ptr<QQuickItem> show(const MWItem& clip, QMediaPlayer* player) {
    QQmlComponent component(view_.engine(), QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/MainWindow/Cinema.qml")));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("item"), QVariant::fromValue(MWItemValue(clip))},
         {QStringLiteral("folder"), QStringLiteral("Studio")},
         {QStringLiteral("player"), QVariant::fromValue<QObject*>(player)},
         {QStringLiteral("mounted"), true},
         {QStringLiteral("width"), 1280},
         {QStringLiteral("height"), 800}}));
    auto* page = qobject_cast<QQuickItem*>(made.get());
    if (!page) {
      qWarning("%s", qPrintable(component.errorString()));
      return nullptr;
    }
    made.release();
    page->setParentItem(view_.contentItem());
    view_.requestActivate();
    return std::unique_ptr<QQuickItem>(page);
  }
  static bool playing(QMediaPlayer& player) { return player.playbackState() == QMediaPlayer::PlayingState; }
  // What the player says of itself, for a wait on it that ran out.
  static QByteArray said(const QMediaPlayer& player) {
    return QStringLiteral("state %1, media %2, at %3 of %4 ms, error \"%5\"")
        .arg(int(player.playbackState()))
        .arg(int(player.mediaStatus()))
        .arg(player.position())
        .arg(player.duration())
        .arg(player.errorString())
        .toUtf8();
  }

 private slots:
  void initTestCase() {
    std::string why;
    QVERIFY2(makeClip(mount_.path() + "/Take 1.mov", 100, 25, 320, 180, why), why.c_str());
    QVERIFY2(makeClip(mount_.path() + "/Long take.mov", 3723, 1, 32, 18, why), why.c_str());

    auto prepared = stored_.prepare(PELKOS_DAEMON_PATH);
    QVERIFY2(prepared.ok(), prepared.ok() ? "" : prepared.error().c_str());
    auto started = stored_.served->start();
    QVERIFY2(started.ok(), started.ok() ? "" : started.error().c_str());
    drive_ = std::make_shared<DaemonClient>(stored_.served->drive_socket(), 30);
    for (const char* name : {"Take 1.mov", "Long take.mov"}) {
      auto bytes = platform::read_file(mount_.path() + "/" + name);
      QVERIFY(bytes.ok());
      const uint64_t id = models::testing::saveThroughDaemon(
          *drive_, stored_.served->stage_dir() + "/" + name + ".staged", name, *bytes, why);
      QVERIFY2(id != 0, (why + "\n" + stored_.served->log()).c_str());
      QVERIFY(uploaded());
      QVERIFY(pin(id));
    }

    defaults_ = std::make_unique<desktop::Defaults>(home_.path() + "/defaults.json");
    BrowserPieces pieces;
    auto client = drive_;
    pieces.clientFor = [client](const std::string&) -> BrowserPieces::Client { return client; };
    pieces.defaults = defaults_.get();
    pieces.posters = &posters_;
    browser_ = std::make_unique<MainBrowser>(pieces);
    browser_->open(MWDrive{stored_.served->drive_id(), "Studio"}, stored_.served->drive_socket(), mount_.path());
    QVERIFY(spinUntil([&] {
      if (browser_->running() == 0) {
        const auto take = item("Take 1.mov");
        const auto longTake = item("Long take.mov");
        if (take && longTake && take->badge == Badge::keptOffline && longTake->badge == Badge::keptOffline) return true;
        browser_->relist(true);
      }
      return false;
    }));

    view_.engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    view_.resize(1280, 800);
    view_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view_));
  }

  void itPlaysOnAppearAndPausesOnLeaving() {
    auto player = browser_->player(*item("Take 1.mov"));
    QVERIFY(player);
    auto page = show(*item("Take 1.mov"), player.get());
    QVERIFY(page);
    QVERIFY2(spinUntil([&] { return playing(*player) && player->position() > 0; }), said(*player).constData());
    QVERIFY(page->property("playing").toBool());
    QCOMPARE(findNamed(page.get(), QStringLiteral("play"))->property("enabled").toBool(), true);
    page.reset();
    QVERIFY(spinUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }));
  }

  // As the window does it: the page is on its way in before the window has made the clip's player.
  void itPlaysAPlayerHandedOverAfterThePageShows() {
    auto page = show(*item("Take 1.mov"), nullptr);
    QVERIFY(page);
    QVERIFY(!page->property("playing").toBool());
    QVERIFY(QTest::qWaitForWindowExposed(&view_));
    auto player = browser_->player(*item("Take 1.mov"));
    QVERIFY(player);
    page->setProperty("player", QVariant::fromValue<QObject*>(player.get()));
    QVERIFY(spinUntil([&] { return playing(*player) && player->position() > 0; }));
    QVERIFY(page->property("playing").toBool());
    page.reset();
    QVERIFY(spinUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }));
  }

  void spacePausesAndPlays() {
    auto player = browser_->player(*item("Take 1.mov"));
    auto page = show(*item("Take 1.mov"), player.get());
    QVERIFY(page);
    QVERIFY(spinUntil([&] { return playing(*player); }));
    QTest::keyClick(&view_, Qt::Key_Space);
    QVERIFY(spinUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }));
    QVERIFY(!page->property("playing").toBool());
    QTest::keyClick(&view_, Qt::Key_Space);
    QVERIFY(spinUntil([&] { return playing(*player); }));
    QVERIFY(page->property("playing").toBool());
  }

  void aClickAtThreeQuartersOfTheScrubberSeeksThere() {
    auto player = browser_->player(*item("Take 1.mov"));
    auto page = show(*item("Take 1.mov"), player.get());
    QVERIFY(page);
    QVERIFY(spinUntil([&] { return playing(*player) && player->duration() > 0; }));
    QCOMPARE(player->duration(), qint64{4000});
    // Paused, so the position stays where the seek puts it; the clock reads the duration.
    QTest::keyClick(&view_, Qt::Key_Space);
    QVERIFY(spinUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }));
    QVERIFY(spinUntil([&] { return page->property("duration").toDouble() == 4; }));

    QQuickItem* scrubber = findNamed(page.get(), QStringLiteral("scrubber"));
    QVERIFY(scrubber);
    QVERIFY(scrubber->width() >= 120);
    const QPointF at = scrubber->mapToScene(QPointF(scrubber->width() * 0.75, scrubber->height() / 2));
    const QPoint pixel = at.toPoint();
    // The share under the pixel clicked, which is three quarters give or take a pixel.
    const double share = scrubber->mapFromScene(QPointF(pixel)).x() / scrubber->width();
    QVERIFY(std::abs(share - 0.75) <= 1 / scrubber->width());
    QTest::mouseClick(&view_, Qt::LeftButton, {}, pixel);
    const double wanted = share * 4000;
    QVERIFY2(spinUntil([&] { return std::abs(double(player->position()) - wanted) < kFrameMs; }),
             qPrintable(QStringLiteral("at %1 ms, not %2").arg(player->position()).arg(wanted)));
    QVERIFY(std::abs(wanted - 3000) < kFrameMs);
    // The playhead follows on the clock's next reading.
    QVERIFY(spinUntil([&] { return std::abs(scrubber->property("fraction").toDouble() - share) < 0.01; }));
  }

  void muteMutesThePlayersSound() {
    auto player = browser_->player(*item("Take 1.mov"));
    QAudioOutput* sound = player->audioOutput();
    QVERIFY(sound);
    QVERIFY(!sound->isMuted());
    auto page = show(*item("Take 1.mov"), player.get());
    QVERIFY(page);
    QQuickItem* mute = findNamed(page.get(), QStringLiteral("mute"));
    QVERIFY(mute);
    const QPoint middle = mute->mapToScene(QPointF(mute->width() / 2, mute->height() / 2)).toPoint();
    QTest::mouseClick(&view_, Qt::LeftButton, {}, middle);
    QVERIFY(page->property("muted").toBool());
    QVERIFY(sound->isMuted());
    QTest::mouseClick(&view_, Qt::LeftButton, {}, middle);
    QVERIFY(!page->property("muted").toBool());
    QVERIFY(!sound->isMuted());
  }

  void aClipOfAnHourAndMoreReadsInHours() {
    auto player = browser_->player(*item("Long take.mov"));
    auto page = show(*item("Long take.mov"), player.get());
    QVERIFY(page);
    QQuickItem* time = findNamed(page.get(), QStringLiteral("time"));
    QVERIFY(time);
    QVERIFY2(spinUntil([&] { return time->property("text").toString().endsWith(QLatin1String(" / 1:02:03")); }),
             qPrintable(time->property("text").toString()));
  }
};

QTEST_MAIN(CinemaServedTest)
#include "cinema_served_test.moc"
