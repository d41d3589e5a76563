// The tray's window over the transfers model on the built pelkos-daemon, its drive on a tmpfs of
// its own and its object store one that lets the test move a transfer one object at a time: an
// upload and a download appear in the up and the down group, measuring at first, and once a pack
// has gone up and a block come down their meters run live at the model's fraction. Needs root (the
// tmpfs).

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/account_model.h"
#include "app/account/testing/held_link.h"
#include "app/account/testing/manual_clock.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/qt_loop.h"
#include "app/design/testing/quick_find.h"
#include "app/models/testing/held_transfers.h"
#include "app/models/testing/served_save.h"
#include "app/models/testing/stored_daemon.h"
#include "app/models/transfer_lines.h"
#include "app/models/transfers.h"
#include "app/views/tray/tray_account_feed.h"
#include "app/views/tray/tray_activity_feed.h"
#include "platform/paths.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_TrayPlugin)

namespace {

using pelk::design::testing::findNamed;
using pelk::design::testing::findType;

using namespace pelk;
using namespace pelk::app;

constexpr int64_t kSecond = 1'000'000'000;
// Past one pack of 32 MiB, so the upload goes in two objects; the download comes in blocks.
constexpr size_t kUploadBytes = 40'000'000;
constexpr size_t kDownloadBytes = 8'000'000;
// A bound on each wait for the daemon; a passing run never waits it out.
constexpr int kWaitMs = 120000;

bool spinUntil(const std::function<bool()>& holds) { return pelk::app::account::testing::spinUntil(holds, kWaitMs); }



}  // namespace

class TrayServedTest : public QObject {
  Q_OBJECT

  models::testing::StoredDaemon stored_;
  std::unique_ptr<DaemonClient> drive_;
  std::unique_ptr<DaemonClient> fleet_;
  int64_t now_ = 1000 * kSecond;

  static const models::Transfer* rowOf(const models::Transfers& model, uint64_t id) {
    for (const models::Transfer& row : model.rows()) {
      if (row.fileID == id) return &row;
    }
    return nullptr;
  }

 private slots:
  void initTestCase() {
    auto prepared = stored_.prepare(PELKOS_DAEMON_PATH);
    QVERIFY2(prepared.ok(), prepared.ok() ? "" : prepared.error().c_str());
    const platform::Places places = platform::Places::for_home(stored_.served->home());
    QVERIFY(places.claim_group().ok());
    auto started = stored_.served->start();
    QVERIFY2(started.ok(), started.ok() ? "" : started.error().c_str());
    drive_ = std::make_unique<DaemonClient>(stored_.served->drive_socket(), 30);
    fleet_ = std::make_unique<DaemonClient>(stored_.served->fleet_socket(), 30);
  }
  void cleanupTestCase() {
    // Whatever waits at the store's gates goes on, so the daemon ends without waiting on it.
    stored_.store.gate(std::nullopt, std::nullopt);
  }

  void anUploadAndADownloadMoveInTheirGroups() {
    // A file shipped and freed from this device is kept offline again (its download waits) while
    // a second one is saved (its upload waits), both at the store's gates.
    const auto held = models::testing::holdAnUploadAndADownload(stored_, *drive_, *fleet_, kUploadBytes, kDownloadBytes);
    QVERIFY(held);
    const uint64_t up = held->up;
    const uint64_t down = held->down;

    models::Transfers model(fleet_.get(), std::nullopt,
                            {[this] { return now_; }, [] { return int64_t{1'700'000'000'000}; }});
    views::TrayActivityFeed activity(&model, nullptr, {});
    auto keychain = std::make_shared<account::testing::MemoryKeychain>();
    account::testing::HeldLink link;
    account::AccountPieces pieces;
    pieces.vault = account::KeychainSecrets(keychain);
    pieces.keys = account::DeviceIdentity(account::KeychainStore(keychain));
    pieces.link = link.link();
    pieces.clock = std::make_shared<account::testing::ManualClock>();
    pieces.openBrowser = [](const std::string&) { return false; };
    pieces.deviceName = [] { return std::string("Test Computer"); };
    account::AccountModel accountModel(std::move(pieces));
    views::TrayAccountFeed account(&accountModel);

    // The tray's own window content, as the program hands it to the host.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Tray/TrayWindow.qml")));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("activity"), QVariant::fromValue(&activity)}, {QStringLiteral("account"), QVariant::fromValue(&account)}}));
    auto* window = qobject_cast<QQuickItem*>(made.get());
    QVERIFY2(window, qPrintable(component.errorString()));
    auto group = [&](const char* id) -> QQuickItem* {
      QQuickItem* single = findNamed(findNamed(window, QStringLiteral("group-") + QLatin1String(id)), QStringLiteral("single"));
      return single && single->property("active").toBool() ? findType(single, "TrayTransferRow") : nullptr;
    };

    // Both are in flight, each the one row of its group (the download the daemon is fetching is no
    // row needing attention), nothing has moved, and no rate is measured yet.
    const auto poll = [&] {
      QFuture<void> task = model.start();
      return spinUntil([&] { return task.isFinished(); });
    };
    QVERIFY(spinUntil([&] { return poll() && rowOf(model, up) && rowOf(model, down); }));
    const uint64_t owedAtFirst = rowOf(model, up)->owed;
    const uint64_t localAtFirst = rowOf(model, down)->local;
    QCOMPARE(owedAtFirst, uint64_t{kUploadBytes});
    QCOMPARE(localAtFirst, uint64_t{0});
    for (const char* id : {"up", "down"}) {
      QQuickItem* row = group(id);
      QVERIFY2(row, id);
      QQuickItem* meter = findType(row, "MeterBar");
      QVERIFY(meter);
      QVERIFY2(!meter->property("live").toBool(), id);
    }
    QCOMPARE(findType(group("up"), "MeterBar")->property("fraction").toDouble(), 0.0);
    QCOMPARE(findNamed(window, QStringLiteral("empty"))->property("active").toBool(), false);

    // One pack goes up and one block comes down; 5 s later on the model's clock both have a rate.
    stored_.store.gate(1, 1);
    QVERIFY2(spinUntil([&] {
               return poll() && rowOf(model, up) && rowOf(model, down) && rowOf(model, up)->owed < owedAtFirst &&
                      rowOf(model, down)->local > localAtFirst;
             }),
             stored_.served->log().c_str());
    now_ += 5 * kSecond;
    QVERIFY(poll());
    for (const auto& [id, fileID] : {std::pair{"up", up}, std::pair{"down", down}}) {
      const models::Transfer* moved = rowOf(model, fileID);
      QVERIFY2(moved, id);
      QVERIFY2(moved->bytesPerSecond && *moved->bytesPerSecond > 0, id);
      QQuickItem* meter = findType(group(id), "MeterBar");
      QVERIFY2(meter, id);
      QVERIFY2(meter->property("live").toBool(), id);
      const double fraction = meter->property("fraction").toDouble();
      QVERIFY2(fraction > 0 && fraction < 1, id);
      QCOMPARE(fraction, models::fraction(*moved));
    }
  }
};

QTEST_MAIN(TrayServedTest)
#include "served_test.moc"
