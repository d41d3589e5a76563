// A drive's files moved through its On this device tab as a person does it, on the daemon that
// trusts this program with a real ext4 disk "Back" beside this device's own disk "Home": the tab is
// drawn over the live settings service, and the drive's snapshot is built from the service as the
// window builds it (once per turn of the event loop, handed on only when it changed). The person
// turns on "Use a custom location", presses Back's tile, reads the check and its readiness, answers
// the move's question and follows it to its end and closes the card; cancels a move held mid-way
// and reads the files going back, then settled; and pulls out the disk a held move empties, reads
// why the move waits, plugs it in again and sees the move go on and end. What is checked is what
// the card's Text items draw. Needs root (the daemon's tmpfs home and the disk's loop device).
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/design/testing/quick_find.h"
#include "app/views/settings/drive/drive_settings_value.h"
#include "app/views/settings/drive/settings_context_value.h"
#include "app/services/settings/live/live_settings_service.h"
#include "app/services/settings/live/testing/served_store.h"
#include "app/services/settings/snapshot/settings_snapshot.h"
#include "platform/desktop/defaults.h"
#include "testing/temp_dir.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MountingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_DriveSettingsPlugin)

namespace {

using namespace pelk;
using namespace pelk::app;
using pelk::design::testing::findNamed;

// A bound that only stops a hang: a check, a move of a few files, a card redrawn.
constexpr int kBound = 60000;
// The daemon's mover looks again at most 30 s after its last pass, so what waits on its next look
// takes up to that; four of its waits bound a hang.
constexpr int kMoverLooksAgain = 120000;

// The tab in a window's confirmation host, as the drive's settings window hosts it.
constexpr const char* kScene = R"(import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.DriveSettings
Item {
    width: 760
    height: 2400
    Environment.motionStill: true
    property alias host: confirmer
    property alias tab: tab
    // The verb of the question the host asks; empty while it asks none.
    readonly property string asked: confirmer.confirm ? confirmer.confirm.verb : ""
    ConfirmHost { id: confirmer }
    Item {
        anchors.fill: parent
        ViewEnvironment.confirmHost: confirmer
        DriveDeviceTab { id: tab; width: 680 }
    }
}
)";

bool spinUntil(const std::function<bool()>& holds, int bound = kBound) {
  return account::testing::spinUntil(holds, bound);
}

// Every drawn text under `item`, depth first, one a line.
void drawnTexts(QQuickItem* item, QStringList& into) {
  if (!item || !item->isVisible()) return;
  if (qstrcmp(item->metaObject()->className(), "QQuickText") == 0) {
    const QString text = item->property("text").toString();
    if (!text.isEmpty()) into.push_back(text);
  }
  for (QQuickItem* child : item->childItems()) drawnTexts(child, into);
}

}  // namespace

class DeviceTabMoveServedTest : public QObject {
  Q_OBJECT

  std::unique_ptr<pelk::testing::TempDir> dir_;
  std::unique_ptr<desktop::Defaults> defaults_;
  std::unique_ptr<views::testing::StoreBesideADisk> beside_;
  std::unique_ptr<views::LiveSettingsService> service_;
  std::unique_ptr<QQuickView> window_;
  std::unique_ptr<QQuickItem> scene_;
  QQuickItem* tab_ = nullptr;
  QObject* host_ = nullptr;
  std::optional<views::DriveSettings> shown_;
  bool due_ = false;
  // What the card drew after each snapshot that changed it, "" while it was not shown.
  QStringList seen_;

  const std::string& id() const { return beside_->served.id; }

  // The drive's snapshot from the service's facts, as the window's places build it: a signed-in
  // device online, its cache figures read (nothing kept offline), the drive mounted by that name.
  views::DriveSettings snapshot() const {
    views::SnapshotInputs in;
    in.online = true;
    in.disks = service_->disks();
    in.moves = service_->moves();
    in.stores = service_->stores();
    in.cache.perDrive = std::map<std::string, models::DriveSpace>{{id(), models::DriveSpace{id()}}};
    in.mounts = {views::SnapshotInputs::Mount{id(), "Photos"}};
    in.backendAnswered = true;
    return views::SettingsSnapshot::driveSettings(in, in.mounts.front(), views::SettingsSnapshot::cacheDiskChoice(in),
                                                  *defaults_);
  }
  void publishSoon() {
    if (due_) return;
    due_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          due_ = false;
          publish();
        },
        Qt::QueuedConnection);
  }
  void publish() {
    views::DriveSettings next = snapshot();
    if (shown_ && next == *shown_) return;
    shown_ = next;
    tab_->setProperty("drive", QVariant::fromValue(views::DriveSettingsValue(std::move(next))));
    const QString drawn = card();
    if (seen_.isEmpty() || seen_.back() != drawn) seen_.push_back(drawn);
  }

  QQuickItem* named(const QString& name) const { return findNamed(scene_.get(), name); }
  // The move card's texts, one a line; empty while the tab shows no card.
  QString card() const {
    QStringList texts;
    drawnTexts(named(QStringLiteral("storageLocationMove")), texts);
    return texts.join(QLatin1Char('\n'));
  }
  bool cardSays(const QString& text) const { return card().contains(text); }
  bool wasSeen(const QString& text) const {
    for (const QString& drawn : seen_)
      if (drawn.contains(text)) return true;
    return false;
  }
  QString told() const {
    std::string status = "no status";
    if (auto s = service_->stores().find(id()); s != service_->stores().end())
      status = "moving " + std::to_string(s->second.moving) + " pause " + std::to_string(int(s->second.pause)) +
               " moved " + std::to_string(s->second.moved) + " of " + std::to_string(s->second.toMove);
    return QStringLiteral("card:\n%1\nseen:\n%2\nstatus: %3")
        .arg(card(), seen_.join(QStringLiteral("\n--\n")), QString::fromStdString(status));
  }
  // A press where the person sees the item: shown, enabled and inside the window.
  void press(const QString& name) {
    QQuickItem* item = named(name);
    QVERIFY2(item, qPrintable(name + QLatin1String(" is there\n") + told()));
    QVERIFY2(item->isVisible(), qPrintable(name + QLatin1String(" is shown")));
    QVERIFY2(item->isEnabled(), qPrintable(name + QLatin1String(" is enabled")));
    // A card just drawn is laid out at the window's next polish: pressed before, the press lands
    // where its keys are not yet.
    QVERIFY(spinUntil([&] { return !QQuickTest::qIsPolishScheduled(window_.get()); }));
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QVERIFY2(window_->contentItem()->contains(at), qPrintable(name + QLatin1String(" is inside the window")));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at.toPoint());
  }
  bool pressable(const QString& name) const {
    QQuickItem* item = named(name);
    return item && item->isVisible() && item->isEnabled();
  }
  QString question() const { return scene_->property("asked").toString(); }
  // The host's question answered with its verb, once it reads `verb`.
  void confirm(const QString& verb) {
    QVERIFY2(spinUntil([&] { return !question().isEmpty(); }), qPrintable(told()));
    QCOMPARE(question(), verb);
    QMetaObject::invokeMethod(host_, "answer", Q_ARG(QVariant, QStringLiteral("verb")));
  }
  // Photos moved onto Back through the service, its card gone.
  void onBack() {
    std::optional<views::SettingsOutcome> answer;
    service_->checkMove(id(), beside_->back, [&](const views::SettingsOutcome& o) { answer = o; });
    QVERIFY(spinUntil([&] { return answer.has_value(); }));
    answer.reset();
    service_->moveStore(id(), beside_->back, [&](const views::SettingsOutcome& o) { answer = o; });
    QVERIFY(spinUntil([&] {
      auto move = service_->moves().find(id());
      return move != service_->moves().end() && std::holds_alternative<models::Move::Done>(move->second);
    }));
    service_->forgetMove(id());
    QVERIFY2(spinUntil([&] { return card().isEmpty(); }), qPrintable(told()));
    seen_.clear();
  }
  // Home picked and the held move there started: the card says it waits on Back.
  void movingHeldOffBack() {
    press(QStringLiteral("diskTile-Home"));
    QVERIFY2(spinUntil([&] { return cardSays(QStringLiteral("moves to Home. Photos keeps working while it moves.")); }),
             qPrintable(told()));
    press(QStringLiteral("moveButton-move"));
    confirm(QStringLiteral("Move to Home"));
    if (QTest::currentTestFailed()) return;
    QVERIFY2(spinUntil([&] {
      return cardSays(QStringLiteral("Waiting. Back also holds another device\u2019s saves that haven\u2019t uploaded, "
                                     "so it stays in use until they do."));
    }, kMoverLooksAgain),
             qPrintable(told()));
    QVERIFY(cardSays(QStringLiteral("Moving to Home. ")));
    QVERIFY(pressable(QStringLiteral("moveButton-cancelMove")));
  }

 private slots:
  void initTestCase() {
    if (::geteuid() != 0) QSKIP("the daemon's home is a tmpfs and the disk a loop device");
  }

  void init() {
    dir_ = std::make_unique<pelk::testing::TempDir>("device-tab-move");
    defaults_ = std::make_unique<desktop::Defaults>(dir_->path() + "/defaults.json");
    beside_ = std::make_unique<views::testing::StoreBesideADisk>(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE);
    QVERIFY2(beside_->start(), beside_->served.daemon.log().c_str());
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      QCOMPARE(beside_->served.save(name, std::string(4096, name[0])), std::string());

    views::LiveSettingsPieces pieces;
    pieces.stores = beside_->served.pieces();
    pieces.disks = [this](const std::optional<std::string>&) { return beside_->served.disks; };
    service_ = std::make_unique<views::LiveSettingsService>(std::move(pieces));
    connect(service_.get(), &views::LiveSettingsService::changed, this, [this] { publishSoon(); });

    window_ = std::make_unique<QQuickView>();
    window_->engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    window_->resize(760, 2400);
    QQmlComponent component(window_->engine());
    component.setData(kScene, QUrl(QStringLiteral("device_tab_move.qml")));
    scene_.reset(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(scene_, qPrintable(component.errorString()));
    scene_->setParentItem(window_->contentItem());
    tab_ = scene_->property("tab").value<QQuickItem*>();
    host_ = scene_->property("host").value<QObject*>();
    QVERIFY(tab_ && host_);
    views::SettingsContext context;
    context.signedIn = context.online = context.answering = context.teamLoaded = true;
    tab_->setProperty("context", QVariant::fromValue(views::SettingsContextValue(context)));
    tab_->setProperty("service", QVariant::fromValue<QObject*>(service_.get()));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    service_->refresh();
    QVERIFY2(spinUntil([&] { return shown_ && service_->stores().contains(id()); }), qPrintable(told()));
  }

  void cleanup() {
    scene_.reset();
    window_.reset();
    service_.reset();
    if (beside_) beside_->served.daemon.kill();
    beside_.reset();
    defaults_.reset();
    dir_.reset();
    shown_.reset();
    seen_.clear();
    tab_ = nullptr;
    host_ = nullptr;
  }

  void aMoveToTheDiskIsCheckedConfirmedFollowedAndClosed() {
    QVERIFY(card().isEmpty());
    press(QStringLiteral("customSwitch"));
    QVERIFY2(spinUntil([&] { return pressable(QStringLiteral("diskTile-Back")); }), qPrintable(told()));
    press(QStringLiteral("diskTile-Back"));
    QVERIFY2(spinUntil([&] { return cardSays(QStringLiteral("moves to Back. Photos keeps working while it moves.")); }),
             qPrintable(told()));
    // The check was drawn before its answer came.
    QVERIFY2(wasSeen(QStringLiteral("Checking Back. Nothing moves until you say so.")), qPrintable(told()));
    QVERIFY2(cardSays(QStringLiteral("\nReady. ")), qPrintable(told()));
    QVERIFY(pressable(QStringLiteral("moveButton-forget")));

    press(QStringLiteral("moveButton-move"));
    confirm(QStringLiteral("Move to Back"));
    if (QTest::currentTestFailed()) return;
    QCOMPARE(host_->property("busy").toString(), QStringLiteral("Starting\u2026"));
    QVERIFY2(spinUntil([&] { return cardSays(QStringLiteral("Done. Photos now keeps its files on Back.")); }),
             qPrintable(told()));
    QVERIFY(spinUntil([&] { return question().isEmpty(); }));
    // While it moved the card said how far it was; the minutes left only when the daemon's
    // figures gave an estimate, which a few small files seldom do.
    const QRegularExpression moving(QStringLiteral(
        "^Moving to Back\\. .+ of .+ moved\\.( About (1 minute|[0-9]+ minutes) left\\.)? Photos keeps working while "
        "it moves\\.$"));
    bool sawMoving = false;
    for (const QString& drawn : seen_)
      for (const QString& line : drawn.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Moving to Back."))) {
          QVERIFY2(moving.match(line).hasMatch(), qPrintable(line));
          QVERIFY2(!line.contains(QStringLiteral("About 1 minutes")), qPrintable(line));
          sawMoving = true;
        }
    QVERIFY2(sawMoving, qPrintable(told()));

    press(QStringLiteral("moveButton-forget"));
    QVERIFY2(spinUntil([&] { return card().isEmpty(); }), qPrintable(told()));
    // The placement card now tells where the files are, with Back's tile chosen.
    QStringList placement;
    drawnTexts(named(QStringLiteral("customRow")), placement);
    QVERIFY2(placement.join(QLatin1Char('\n')).contains(QStringLiteral("Photos keeps its files on Back, not Home.")),
             qPrintable(placement.join(QLatin1Char('\n'))));
    QVERIFY(named(QStringLiteral("diskTile-Back"))->property("selected").toBool());
    QVERIFY(!named(QStringLiteral("diskTile-Home"))->property("selected").toBool());
  }

  void aMoveCancelledMidWayGoesBackAndSettles() {
    onBack();
    if (QTest::currentTestFailed()) return;
    QCOMPARE(views::testing::holdMoveOff(beside_->disk.path(), id()), std::string());
    movingHeldOffBack();
    if (QTest::currentTestFailed()) return;

    press(QStringLiteral("moveButton-cancelMove"));
    confirm(QStringLiteral("Cancel move"));
    if (QTest::currentTestFailed()) return;
    QVERIFY2(spinUntil([&] { return cardSays(QStringLiteral("Cancelled. Everything is back on Back. Nothing was lost.")); }),
             qPrintable(told()));
    QVERIFY2(wasSeen(QStringLiteral("Cancelled. Files already moved are going back to Back. Photos keeps working.")),
             qPrintable(told()));
    QVERIFY(spinUntil([&] { return question().isEmpty(); }));
    press(QStringLiteral("moveButton-forget"));
    QVERIFY2(spinUntil([&] { return card().isEmpty(); }), qPrintable(told()));
    QVERIFY(named(QStringLiteral("diskTile-Back"))->property("selected").toBool());
  }

  void aMoveWaitsForItsDiskPulledOutAndGoesOnOnceItIsBack() {
    onBack();
    if (QTest::currentTestFailed()) return;
    QCOMPARE(views::testing::holdMoveOff(beside_->disk.path(), id()), std::string());
    movingHeldOffBack();
    if (QTest::currentTestFailed()) return;

    beside_->disk.unplug();
    QVERIFY2(spinUntil([&] { return cardSays(QStringLiteral("Paused. Plug in Back to finish moving the files still on it.")); },
                       kMoverLooksAgain),
             qPrintable(told()));
    QVERIFY(pressable(QStringLiteral("moveButton-letGo")));
    QVERIFY(pressable(QStringLiteral("moveButton-cancelMove")));

    beside_->disk.plug_in();
    QVERIFY2(spinUntil([&] { return cardSays(QStringLiteral("Waiting. Back also holds another device\u2019s saves")); },
                       kMoverLooksAgain),
             qPrintable(told()));
    QVERIFY(!cardSays(QStringLiteral("Paused.")));
    // The other device's saves gone, nothing holds the move: it ends.
    QCOMPARE(views::testing::releaseMoveOff(beside_->disk.path(), id()), std::string());
    QVERIFY2(spinUntil([&] { return cardSays(QStringLiteral("Done. Photos now keeps its files on Home.")); }, kMoverLooksAgain),
             qPrintable(told()));
    press(QStringLiteral("moveButton-forget"));
    QVERIFY2(spinUntil([&] { return card().isEmpty(); }), qPrintable(told()));
  }
};

QTEST_MAIN(DeviceTabMoveServedTest)
#include "device_tab_move_served_test.moc"
