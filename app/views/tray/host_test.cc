// TrayHost on an X server and a session bus of the test's own, with a StatusNotifierWatcher of our
// own: the icon registers as a StatusNotifierItem; Activate at the pointer shows the window 440
// wide with its right edge at the pointer and its top 4 below, kept on screen and placed again as
// its height changes, and hides it again; the window hides when another window takes the
// activation (but not when the loss of an earlier showing's activation is reported late), when its
// content raises dismiss (Escape), and a click on the icon that took the activation away does not
// bring it back. Run with --without-watcher, the desktop has no tray:
// start says so once in the log and raises noTray. The icon's marks follow the cache model's
// saves paused and the offer model's update on offer.

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/design/render/xvfb.h"
#include "platform/desktop/testing/status_notifier_watcher.h"
#include "app/updates/testing/manual_update_clock.h"
#include "app/updates/update_offer_model.h"
#include "app/views/tray/tray_host.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/desktop/testing/secret_service_bus.h"

using pelk::app::views::TrayHost;
namespace updates = pelk::app::updates;
using pelk::desktop::testing::StatusNotifierWatcher;

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
// A bound on each wait for the X server, the bus or the window system to answer; on a loaded
// machine they answer late, so it is generous, and a passing run never waits it out.
constexpr int kWaitMs = 30000;

QString g_busAddress;
bool g_withoutWatcher = false;

}  // namespace

// What the tray icon follows: a model that knows whether saves are paused, as the cache model does.
class RoomStandIn : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool savesPaused READ savesPaused NOTIFY changed)

 public:
  bool savesPaused() const { return paused_; }
  void setPaused(bool paused) {
    paused_ = paused;
    emit changed();
  }

 signals:
  void changed();

 private:
  bool paused_ = false;
};

// Holds the X server's FocusIn events for `window` back from the toolkit and every filter installed
// before this one, as if they had not come yet; release() sends the last one held to the window
// again, so it comes now.
class HeldFocusIn final : public QAbstractNativeEventFilter {
 public:
  explicit HeldFocusIn(QWindow& window) : id_(static_cast<xcb_window_t>(window.winId())) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~HeldFocusIn() override { stopHolding(); }
  int heldBack() const { return held_; }
  void release() {
    stopHolding();
    if (held_ == 0) return;
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_send_event(c, 0, id_, XCB_EVENT_MASK_FOCUS_CHANGE, reinterpret_cast<const char*>(&last_));
    xcb_flush(c);
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_FOCUS_IN) return false;
    const auto* in = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    if (in->event != id_) return false;
    last_ = *in;
    ++held_;
    return true;
  }

 private:
  void stopHolding() {
    if (holding_) QCoreApplication::instance()->removeNativeEventFilter(this);
    holding_ = false;
  }
  xcb_window_t id_;
  bool holding_ = true;
  int held_ = 0;
  xcb_focus_in_event_t last_{};
};

class TrayHostTest : public QObject {
  Q_OBJECT

  std::unique_ptr<StatusNotifierWatcher> watcher_;
  QQmlEngine engine_;
  int64_t now_ = 1'000'000;
  std::unique_ptr<TrayHost> host_;
  QString item_;

  QQuickWindow* window() { return host_->window(); }
  QString toolTip() { return watcher_->toolTip(item_, kWaitMs); }

 private slots:
  void initTestCase() {
    engine_.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    if (g_withoutWatcher) return;
    watcher_ = std::make_unique<StatusNotifierWatcher>(g_busAddress);
    QVERIFY(watcher_->serving());
    host_ = std::make_unique<TrayHost>(&engine_, QUrl::fromLocalFile(QStringLiteral(PELK_TRAY_VIEWS "/host_content.qml")),
                                       QVariantMap{}, [this] { return now_; });
    QString why;
    QVERIFY2(host_->loaded(&why), qPrintable(why));
    QVERIFY(host_->start());
    QTRY_VERIFY_WITH_TIMEOUT(!watcher_->items().isEmpty(), kWaitMs);
    item_ = watcher_->items().front();
  }
  void cleanupTestCase() {
    host_.reset();
    watcher_.reset();
  }
  void init() {
    if (host_ && host_->shown()) host_->hide();
    // A window hidden while it held the activation loses it only after the toolkit's short wait for
    // a focus that may come back; each case starts once that has passed, so each begins from a
    // window that holds no activation. (A window shown again inside that wait is the case
    // aLateLossOfTheEarlierShowingLeavesTheWindowShown.)
    if (host_) QTRY_VERIFY_WITH_TIMEOUT(!window()->isActive(), kWaitMs);
    if (host_) host_->content()->setProperty("tall", 300);
    now_ += 10'000;
  }

  void theIconIsAnItemOnTheBus() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    QCOMPARE(watcher_->itemProperty(item_, QStringLiteral("Status"), kWaitMs).toString(), QStringLiteral("Active"));
    // The icon is the application's mark at the sizes trays ask for: whole ARGB images, not blank,
    // in the ink of a light panel (this desktop reports no colour scheme).
    const QList<StatusNotifierWatcher::Pixmap> pixmaps = watcher_->iconPixmaps(item_, kWaitMs);
    QList<int> sides;
    for (const StatusNotifierWatcher::Pixmap& p : pixmaps) {
      QCOMPARE(p.width, p.height);
      QVERIFY(p.whole());
      const auto black = p.opaque(0, 0, 0);
      QCOMPARE(black.other, 0);
      QVERIFY2(black.ofColour > p.width * p.height / 8, qPrintable(QString::number(p.width)));
      sides.push_back(p.width);
    }
    QVERIFY(sides.contains(22) && sides.contains(32) && sides.contains(64));
    // The tooltip names the program.
    QCOMPARE(toolTip(), QStringLiteral("PELK DRIVE"));
  }

  // The state's word reaches the tray: the paused badge's label, then the plain mark's again.
  void theTooltipSaysWhatTheIconShows() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    host_->setIconState(true, true);
    QTRY_COMPARE_WITH_TIMEOUT(toolTip(), QStringLiteral("PELK DRIVE, saves are paused"), kWaitMs);
    host_->setIconState(false, true);
    QTRY_COMPARE_WITH_TIMEOUT(toolTip(), QStringLiteral("PELK DRIVE, update available"), kWaitMs);
    host_->setIconState(false, false);
    QTRY_COMPARE_WITH_TIMEOUT(toolTip(), QStringLiteral("PELK DRIVE"), kWaitMs);
  }

  // The icon follows the model's saves paused from the moment it is handed over, and the paused
  // badge wins over the update dot; a model that goes leaves the last state shown.
  void theIconFollowsSavesPaused() {
    if (!host_) {
      const QUrl content = QUrl::fromLocalFile(QStringLiteral(PELK_TRAY_VIEWS "/host_content.qml"));
      host_ = std::make_unique<TrayHost>(&engine_, content, QVariantMap{}, [this] { return now_; });
    }
    const QString plain = QStringLiteral("PELK DRIVE");
    const QString paused = QStringLiteral("PELK DRIVE, saves are paused");
    const QString update = QStringLiteral("PELK DRIVE, update available");
    host_->setIconState(false, false);
    auto room = std::make_unique<RoomStandIn>();
    room->setPaused(true);
    host_->followSavesPaused(room.get());
    QCOMPARE(host_->icon()->toolTip(), paused);
    const struct {
      bool paused;
      bool update;
      QString label;
    } steps[] = {
        {false, false, plain}, {true, false, paused}, {true, true, paused}, {false, true, update}, {false, false, plain},
    };
    for (const auto& step : steps) {
      host_->setUpdateWaiting(step.update);
      room->setPaused(step.paused);
      QCOMPARE(host_->icon()->toolTip(), step.label);
      if (!g_withoutWatcher) QTRY_COMPARE_WITH_TIMEOUT(toolTip(), step.label, kWaitMs);
    }
    room->setPaused(true);
    room.reset();
    QCOMPARE(host_->icon()->toolTip(), paused);
    host_->setIconState(false, false);
    QCOMPARE(host_->icon()->toolTip(), plain);
  }

  // The dot follows the offer as the tray's banner does: while an update is on offer, not while
  // a reminder puts it off, again once the reminder's time has come, and not once the offer goes.
  void theDotFollowsTheOffer() {
    if (!host_) {
      const QUrl content = QUrl::fromLocalFile(QStringLiteral(PELK_TRAY_VIEWS "/host_content.qml"));
      host_ = std::make_unique<TrayHost>(&engine_, content, QVariantMap{}, [this] { return now_; });
    }
    const QString plain = QStringLiteral("PELK DRIVE");
    const QString update = QStringLiteral("PELK DRIVE, update available");
    host_->setIconState(false, false);
    auto clock = std::make_shared<updates::testing::ManualUpdateClock>();
    updates::UpdateOfferServices services;
    services.clock = clock;
    updates::UpdateOfferModel offer(std::move(services));
    host_->followUpdateOffer(&offer);
    QCOMPARE(host_->icon()->toolTip(), plain);
    offer.found(updates::UpdateOffer::make("1.5", std::string("<p>Faster saves.</p>")), false, {});
    QCOMPARE(host_->icon()->toolTip(), update);
    if (!g_withoutWatcher) QTRY_COMPARE_WITH_TIMEOUT(toolTip(), update, kWaitMs);
    offer.remind(clock->nowMs() + 60'000);
    QCOMPARE(host_->icon()->toolTip(), plain);
    clock->advance(60'500);
    QCOMPARE(host_->icon()->toolTip(), update);
    offer.finish(false);
    QCOMPARE(host_->icon()->toolTip(), plain);
    host_->followUpdateOffer(nullptr);
  }

  void activatingShowsTheWindowUnderThePointerAndAgainHidesIt() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    QCursor::setPos(900, 30);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(900, 30), kWaitMs);
    watcher_->activate(item_, 900, 30);
    QTRY_VERIFY_WITH_TIMEOUT(host_->shown(), kWaitMs);
    QCOMPARE(window()->width(), 440);
    QCOMPARE(window()->height(), 300);
    QTRY_COMPARE_WITH_TIMEOUT(window()->position(), QPoint(900 - 440, 30 + 4), kWaitMs);
    QVERIFY(window()->flags() & Qt::FramelessWindowHint);
    QVERIFY(window()->flags() & Qt::WindowStaysOnTopHint);
    watcher_->activate(item_, 900, 30);
    QTRY_VERIFY_WITH_TIMEOUT(!host_->shown(), kWaitMs);
  }

  // A tray's window shows no button in the taskbar and no place in the pager, each time it shows.
  void theWindowIsLeftOutOfTheTaskbarAndPager() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    for (int shown = 0; shown < 2; ++shown) {
      host_->show();
      QTRY_VERIFY_WITH_TIMEOUT(host_->shown(), kWaitMs);
      QVERIFY(window()->flags() & Qt::Tool);
      QProcess xprop;
      xprop.start(QStringLiteral("xprop"),
                  {QStringLiteral("-id"), QString::number(window()->winId()), QStringLiteral("_NET_WM_STATE")});
      QVERIFY(xprop.waitForFinished(kWaitMs));
      const QString said = QString::fromUtf8(xprop.readAllStandardOutput());
      QVERIFY2(said.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(said));
      QVERIFY2(said.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")), qPrintable(said));
      // The toolkit's own states stand beside them.
      QVERIFY2(said.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(said));
      host_->hide();
      QTRY_VERIFY_WITH_TIMEOUT(!host_->shown(), kWaitMs);
    }
  }

  void theWindowStaysOnScreen_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("at the right edge") << QPoint(kScreenWidth - 2, 10) << QPoint(kScreenWidth - 2 - 440, 14);
    QTest::newRow("near the left") << QPoint(100, 10) << QPoint(0, 14);
    QTest::newRow("near the bottom") << QPoint(700, kScreenHeight - 40) << QPoint(700 - 440, kScreenHeight - 300);
  }
  void theWindowStaysOnScreen() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, at);
    QCursor::setPos(pointer);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), pointer, kWaitMs);
    watcher_->activate(item_, pointer.x(), pointer.y());
    QTRY_VERIFY_WITH_TIMEOUT(host_->shown(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window()->position(), at, kWaitMs);
  }

  void aTallerContentIsPlacedAgain() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    QCursor::setPos(700, 400);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(700, 400), kWaitMs);
    watcher_->activate(item_, 700, 400);
    QTRY_VERIFY_WITH_TIMEOUT(host_->shown(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window()->position(), QPoint(260, 404), kWaitMs);
    host_->content()->setProperty("tall", 600);
    QTRY_COMPARE_WITH_TIMEOUT(window()->height(), 600, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window()->position(), QPoint(260, kScreenHeight - 600), kWaitMs);
  }

  void losingTheActivationHidesItAndTheSameClickDoesNotReopenIt() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    QCursor::setPos(900, 30);
    watcher_->activate(item_, 900, 30);
    QTRY_VERIFY_WITH_TIMEOUT(host_->shown(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), kWaitMs);
    // Another window takes the activation, as a press outside the tray window does.
    QWindow other;
    other.setGeometry(10, 400, 100, 100);
    other.show();
    QTRY_VERIFY_WITH_TIMEOUT(other.isExposed(), kWaitMs);
    other.requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActive(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!host_->shown(), kWaitMs);
    // The press was on the icon: its activation arrives a moment later and leaves the window shut.
    QSignalSpy activated(host_->icon(), &QSystemTrayIcon::activated);
    now_ += 100;
    watcher_->activate(item_, 900, 30);
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, kWaitMs);
    QVERIFY(!host_->shown());
    // A later click opens it.
    now_ += TrayHost::kClickThroughMs;
    watcher_->activate(item_, 900, 30);
    QTRY_VERIFY_WITH_TIMEOUT(host_->shown(), kWaitMs);
  }

  // Hidden and shown again before the toolkit has reported the loss of the activation it had, the
  // window stays shown when that loss is reported before the focus this showing asked for arrives,
  // as on a busy machine where the toolkit's wait for a returning focus runs out first; losing this
  // showing's activation still hides it.
  void aLateLossOfTheEarlierShowingLeavesTheWindowShown() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    host_->show();
    QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), kWaitMs);
    // The X server's FocusIn for this showing is held back from the toolkit (and the host) until
    // the toolkit has reported the earlier loss.
    HeldFocusIn held(*window());
    host_->hide();
    host_->show();
    QVERIFY(window()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isActive(), kWaitMs);
    QVERIFY(host_->shown());
    QTRY_VERIFY_WITH_TIMEOUT(held.heldBack() > 0, kWaitMs);
    // The focus comes now; this showing's loss hides the window.
    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), kWaitMs);
    QVERIFY(host_->shown());
    QWindow other;
    other.setGeometry(10, 400, 100, 100);
    other.show();
    QTRY_VERIFY_WITH_TIMEOUT(other.isExposed(), kWaitMs);
    other.requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActive(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!host_->shown(), kWaitMs);
  }

  void escapeInTheContentHidesIt() {
    if (g_withoutWatcher) QSKIP("no tray in this run");
    host_->show();
    QTRY_VERIFY_WITH_TIMEOUT(host_->shown(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), kWaitMs);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!host_->shown(), kWaitMs);
  }

  void withoutATrayItSaysSoOnce() {
    if (!g_withoutWatcher) QSKIP("this run has a tray");
    pelk::desktop::testing::LogCapture log;
    TrayHost host(&engine_, QUrl::fromLocalFile(QStringLiteral(PELK_TRAY_VIEWS "/host_content.qml")), QVariantMap{});
    QSignalSpy noTray(&host, &TrayHost::noTray);
    QVERIFY(!host.start());
    QVERIFY(!host.start());
    QCOMPARE(noTray.count(), 2);
    QCOMPARE(log.matching("no tray on this desktop; the main window stands in for it").size(), size_t(1));
    QVERIFY(!host.icon()->isVisible());
  }
};

int main(int argc, char** argv) {
  // The X server and the bus are the process's from the start: Qt reads both as it starts.
  std::vector<char*> args(argv, argv + argc);
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (std::strcmp(*it, "--without-watcher") == 0) {
      g_withoutWatcher = true;
      args.erase(it);
      break;
    }
  }
  std::string why;
  auto x = pelk::design::Xvfb::startForQt(kScreenWidth, kScreenHeight, 1, &why);
  if (!x) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  pelk::desktop::testing::SecretServiceBus bus(false);
  if (bus.address().empty()) {
    std::fprintf(stderr, "%s\n", bus.why().c_str());
    return 1;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  g_busAddress = QString::fromStdString(bus.address());
  int count = static_cast<int>(args.size());
  QApplication app(count, args.data());
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationDisplayName(QStringLiteral("PELK DRIVE"));
  TrayHostTest test;
  return QTest::qExec(&test, count, args.data());
}

#include "host_test.moc"
