// The transfers pill and tray over the transfers model on the built pelkos-daemon, its drive on a
// tmpfs of its own and its object store one that holds what the test says: an upload and a
// download under way, as the daemon's transfer list (operation 19) reports them, show in the pill
// as one uploading and one downloading with each mark at its set's fraction and the whole
// percentage of the rows, and in the tray as "2 moving" over both groups. Needs root (the tmpfs).

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cmath>
#include <memory>
#include <string>

#include "app/account/testing/qt_loop.h"
#include "app/design/testing/quick_find.h"
#include "app/models/testing/held_transfers.h"
#include "app/models/testing/served_save.h"
#include "app/models/testing/stored_daemon.h"
#include "app/models/transfers.h"
#include "app/models/tray_activity_plan.h"
#include "app/views/tray/tray_activity_feed.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)

namespace {

using pelk::design::testing::findNamed;

using namespace pelk;
using namespace pelk::app;

constexpr size_t kUploadBytes = 40'000'000;  // past one pack, so it goes up in two objects
constexpr size_t kDownloadBytes = 8'000'000;
// A bound on each wait for the daemon; a passing run never waits it out.
constexpr int kWaitMs = 120000;

bool spinUntil(const std::function<bool()>& holds) { return pelk::app::account::testing::spinUntil(holds, kWaitMs); }


}  // namespace

class TransfersServedTest : public QObject {
  Q_OBJECT

  models::testing::StoredDaemon stored_;
  std::unique_ptr<DaemonClient> drive_;
  std::unique_ptr<DaemonClient> fleet_;

  std::unique_ptr<QQuickItem> make(QQmlEngine& engine, const char* view, const QVariantMap& props) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/MainWindow/") + QLatin1String(view)));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(props));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) qWarning("%s", qPrintable(component.errorString()));
    made.release();
    return std::unique_ptr<QQuickItem>(item);
  }

 private slots:
  void initTestCase() {
    auto prepared = stored_.prepare(PELKOS_DAEMON_PATH);
    QVERIFY2(prepared.ok(), prepared.ok() ? "" : prepared.error().c_str());
    auto started = stored_.served->start();
    QVERIFY2(started.ok(), started.ok() ? "" : started.error().c_str());
    drive_ = std::make_unique<DaemonClient>(stored_.served->drive_socket(), 30);
    fleet_ = std::make_unique<DaemonClient>(stored_.served->fleet_socket(), 30);
  }
  void cleanupTestCase() {
    // Whatever waits at the store's gates goes on, so the daemon ends without waiting on it.
    stored_.store.gate(std::nullopt, std::nullopt);
  }

  void anUploadAndADownloadUnderWay() {
    // A file shipped and freed from this device is kept offline again (its download waits) while
    // a second one is saved (its upload waits), both at the store's gates.
    const auto held = models::testing::holdAnUploadAndADownload(stored_, *drive_, *fleet_, kUploadBytes, kDownloadBytes);
    QVERIFY(held);
    const uint64_t up = held->up;
    const uint64_t down = held->down;

    models::Transfers model(fleet_.get(), std::nullopt);
    views::TrayActivityFeed activity(&model, nullptr, {});
    const auto poll = [&] {
      QFuture<void> task = model.start();
      return spinUntil([&] { return task.isFinished(); });
    };
    const auto both = [&] {
      bool hasUp = false, hasDown = false;
      for (const models::Transfer& row : model.rows()) {
        hasUp = hasUp || (row.fileID == up && row.isUpload());
        hasDown = hasDown || (row.fileID == down && !row.isUpload());
      }
      return hasUp && hasDown;
    };
    QVERIFY(spinUntil([&] { return poll() && both(); }));
    // One pack goes up and one block comes down, so both sets are part way.
    stored_.store.gate(1, 1);
    QVERIFY2(spinUntil([&] {
               if (!poll() || !both()) return false;
               for (const models::Transfer& row : model.rows()) {
                 if (row.bytesLeft() == row.size || row.bytesLeft() == 0) return false;
               }
               return true;
             }),
             stored_.served->log().c_str());
    QCOMPARE(activity.rows().size(), qsizetype(model.rows().size()));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    auto pill = make(engine, "TransfersPill.qml", {{QStringLiteral("rows"), activity.rows()}});
    QVERIFY(pill);
    const auto plan = views::TrayActivityPlan::make(model.rows());
    QCOMPARE(plan.groups.size(), size_t{2});
    for (const auto& [name, group] : {std::pair{"uploads", plan.groups[0]}, std::pair{"downloads", plan.groups[1]}}) {
      QQuickItem* side = findNamed(pill.get(), QLatin1String(name));
      QVERIFY2(side && side->isVisible(), name);
      QCOMPARE(findNamed(side, QStringLiteral("count"))->property("text").toString(), QStringLiteral("1"));
      QCOMPARE(findNamed(side, QStringLiteral("mark"))->property("progress").toDouble(), group.fraction());
      const double fraction = group.fraction();
      QVERIFY2(fraction > 0 && fraction < 1, name);
    }
    QCOMPARE(findNamed(pill.get(), QStringLiteral("downloads"))->property("leftPadding").toDouble(), 12.0);
    QVERIFY(!findNamed(pill.get(), QStringLiteral("attention"))->isVisible());
    uint64_t total = 0;
    for (const models::Transfer& row : model.rows()) total += row.size;
    const uint64_t left = views::bytesLeft(model.rows());
    const int percent = int(std::trunc(double(total - left) / double(total) * 100));
    QCOMPARE(findNamed(pill.get(), QStringLiteral("percent"))->property("text").toString(), QString::number(percent) + "%");

    auto tray = make(engine, "TransfersTray.qml", {{QStringLiteral("rows"), activity.rows()}, {QStringLiteral("note"), activity.note()}});
    QVERIFY(tray);
    QCOMPARE(tray->width(), 440.0);
    QCOMPARE(findNamed(tray.get(), QStringLiteral("count"))->property("text").toString(), QStringLiteral("2 moving"));
    for (const char* id : {"group-up", "group-down"}) QVERIFY2(findNamed(tray.get(), QLatin1String(id)), id);
  }
};

QTEST_MAIN(TransfersServedTest)
#include "transfers_served_test.moc"
