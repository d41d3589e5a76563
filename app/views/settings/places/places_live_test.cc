// The window's team, settings, account and drive places over the live service and recording
// models, drawn headless: each place to its page (stand-in pages of the names looked up record
// what they were handed; a name without a view is an empty panel), a drive place without a drive
// or with a drive not listed gives the gone-drive page, whose "Back" goes back to the files, and
// follows the drive list as it changes; the refreshes of coming on screen in their order, and the device
// state alone re-read when the application becomes active; the snapshot built again once per turn
// of the event loop and published only when it changed.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/design/testing/quick_find.h"
#include "app/spine/daemon/testing/held_requester.h"
#include "app/spine/mounting/drive_mount.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/daemon_replies.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/views/settings/drive/drive_settings_value.h"
#include "app/views/settings/places/places_live.h"
#include "app/views/settings/places/testing/stand_in_places.h"
#include "platform/desktop/defaults.h"

namespace {

// A bound that only stops a hang; QTest's own 5 s is short for loading a page under the
// sanitizers on a loaded machine.
constexpr int kBound = 60000;


using namespace pelk;
using namespace pelk::app;
using pelk::design::testing::findNamed;
using views::testing::StandInPlaces;

constexpr const char* kWork = "01hzx3q9k7abcdefghjkmnpqrs";
constexpr const char* kDesign = "01hzx3q9k7abcdefghjkmnpqrt";

// The drive list over a daemon requester the test answers, with the scripted mount tools.
struct ListedDrives : mounting::testing::ScriptedSurroundings {
  ListedDrives() {
    setShares({{kWork, "Work"}, {kDesign, "Design"}});
    list({{kWork, "Work"}, {kDesign, "Design"}});
    fleet.set(DaemonOp::reach, mounting::testing::reachReply({}));
    fleet.set(DaemonOp::refusals, mounting::testing::refusalsReply({}));
    fleet.set(DaemonOp::driveKeys, mounting::testing::waitingReply({}));
    mounting::DriveServices d(services());
    d.defaults = &defaults;
    d.clientOn = [](const std::string&) -> std::shared_ptr<const DaemonRequesting> { return nullptr; };
    mounting::DrivesServices s(std::move(d));
    s.client = &fleet;
    s.group = places.shared().group();
    s.notifiers = &notifiers;
    s.handDown = [] {};
    drives.emplace(std::move(s));
  }
  ~ListedDrives() {
    drives.reset();
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
  }
  void list(const std::vector<mounting::testing::ListedDrive>& listed) {
    fleet.set(DaemonOp::drives, mounting::testing::drivesReply(listed));
  }
  bool poll() { return mounting::testing::pollAndSettle(*drives, *clock); }

  desktop::Defaults defaults{home.path() + "/defaults.json"};
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{centre, defaults, {[this] { return clock->nowNanos(); }, [] { return int64_t{0}; }}};
  app::testing::HeldRequester fleet;
  std::optional<mounting::Drives> drives;
};

}  // namespace

class PlacesLiveTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ListedDrives> listed_;
  std::vector<std::string> steps_;
  std::unique_ptr<views::PlacesLive> live_;
  std::unique_ptr<StandInPlaces> places_;
  std::unique_ptr<QQuickView> window_;
  std::unique_ptr<QQuickItem> view_;

  // A service whose every refresh, and every read of the disks (the device state's), is recorded.
  views::PlacesLivePieces recordingPieces() {
    views::PlacesLivePieces p;
    auto step = [this](const char* name) { return [this, name] { steps_.push_back(name); }; };
    p.service.refreshCache = step("cache");
    p.service.refreshDrives = step("drives");
    p.service.refreshDevices = step("devices");
    p.service.refreshFinder = step("finder");
    p.service.refreshStores = step("stores");
    p.service.disks = [this](const std::optional<std::string>&) {
      steps_.push_back("device state");
      return views::LocalDisks::Listing{};
    };
    p.startTransfers = step("transfers");
    p.takeOver = step("take over");
    return p;
  }

  // A live object of its own over the listed drives, building its snapshots from `defaults`.
  std::unique_ptr<views::PlacesLive> liveOverTheListedDrives(desktop::Defaults& defaults) {
    views::PlacesLiveModels models;
    models.drives = &*listed_->drives;
    models.defaults = &defaults;
    return std::make_unique<views::PlacesLive>(models, recordingPieces());
  }

  QQuickItem* named(const char* name) { return findNamed(view_.get(), QLatin1String(name)); }
  QQuickItem* shown(const char* name) {
    QQuickItem* item = named(name);
    return item && item->isVisible() ? item : nullptr;
  }
  void go(const char* place, std::optional<std::string> drive = std::nullopt) {
    places_->place = QLatin1String(place);
    emit places_->changed();
    live_->setRoute(QLatin1String(place), std::move(drive));
  }
  // The view made again over places whose stand-in pages are in `pages`.
  void makeView(const QString& pages) {
    view_.reset();
    places_ = std::make_unique<StandInPlaces>(pages, live_.get());
    QQmlComponent component(window_->engine(), QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Places/PlacesLive.qml")));
    view_.reset(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("places"), QVariant::fromValue<QObject*>(places_.get())}})));
    QVERIFY2(view_, qPrintable(component.errorString()));
    view_->setParentItem(window_->contentItem());
    view_->setSize(QSizeF(1000, 700));
  }

 private slots:
  void init() {
    listed_ = std::make_unique<ListedDrives>();
    QVERIFY(listed_->poll());
    QCOMPARE(listed_->drives->mounts().size(), size_t{2});
    views::PlacesLiveModels models;
    models.drives = &*listed_->drives;
    live_ = std::make_unique<views::PlacesLive>(models, recordingPieces());
    window_ = std::make_unique<QQuickView>();
    window_->engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    window_->resize(1000, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() {
    view_.reset();
    places_.reset();
    window_.reset();
    live_.reset();
    listed_.reset();
    steps_.clear();
  }

  // Each place to its page, and what the page was handed.
  void eachPlaceGivesItsPage() {
    makeView(QStringLiteral(PELK_PLACES_STAND_INS));
    const struct {
      const char* place;
      std::optional<std::string> drive;
      const char* section;
      const char* page;
    } cases[] = {
        {"team", std::nullopt, "general", "standIn:TeamPage"},
        {"drive", kWork, "general", "standIn:DriveSettingsPage"},
        {"drive", kDesign, "general", "standIn:DriveSettingsPage"},
        {"drive", std::nullopt, "general", "goneDrivePage"},
        {"drive", "01hzx3q9k7abcdefghjkmnpqrz", "general", "goneDrivePage"},
        {"account", std::nullopt, "general", "accountPage"},
        {"settings", std::nullopt, "general", "standIn:GeneralSettingsPage"},
        {"settings", std::nullopt, "storage", "standIn:StorageSettingsPage"},
        {"settings", std::nullopt, "updates", "standIn:UpdatesSettingsPage"},
        {"settings", std::nullopt, "support", "supportPage"},
        // Places this view does not draw are given the settings pane.
        {"links", std::nullopt, "general", "standIn:GeneralSettingsPage"},
        {"trash", std::nullopt, "general", "standIn:GeneralSettingsPage"},
    };
    const char* pages[] = {"standIn:TeamPage",           "standIn:DriveSettingsPage",   "goneDrivePage",
                           "accountPage",                "standIn:GeneralSettingsPage", "standIn:StorageSettingsPage",
                           "standIn:UpdatesSettingsPage", "supportPage"};
    for (const auto& c : cases) {
      const QString what = QStringLiteral("%1 %2 %3").arg(c.place, QString::fromStdString(c.drive.value_or("-")), c.section);
      places_->settingsSection = QLatin1String(c.section);
      go(c.place, c.drive);
      QQuickItem* page = nullptr;
      QVERIFY2(QTest::qWaitFor([&] { return (page = shown(c.page)) != nullptr; }, kBound), qPrintable(what));
      for (const char* other : pages)
        if (qstrcmp(other, c.page) != 0) QVERIFY2(!shown(other), qPrintable(what + QLatin1String(": ") + other));
      if (QByteArray(c.page).startsWith("standIn:")) {
        QCOMPARE(page->property("places").value<QObject*>(), places_.get());
        QCOMPARE(page->property("live").value<QObject*>(), live_.get());
      }
      if (qstrcmp(c.page, "standIn:DriveSettingsPage") == 0)
        QCOMPARE(page->property("driveID").toString(), QString::fromStdString(*c.drive));
      // The General page is handed the palette's shortcut row.
      if (qstrcmp(c.page, "standIn:GeneralSettingsPage") == 0) QVERIFY(page->property("shortcut").value<QQmlComponent*>());
    }
  }

  // A page whose view is not part of the window yet is an empty panel.
  void aPageWithoutItsViewIsAnEmptyPanel() {
    QTemporaryDir none;
    makeView(none.path());
    go("team");
    QQuickItem* slot = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (slot = shown("teamPlaceSlot")) != nullptr; }, kBound));
    QQuickItem* empty = findNamed(slot, QStringLiteral("emptyPanel"));
    QVERIFY(empty && empty->isVisible());
    QVERIFY(!findNamed(slot, QStringLiteral("standIn:TeamPage")));
  }

  void theGoneDrivePageSaysSoAndBackGoesToTheFiles() {
    makeView(QStringLiteral(PELK_PLACES_STAND_INS));
    go("drive");
    QQuickItem* page = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (page = shown("goneDrivePage")) != nullptr; }, kBound));
    QCOMPARE(findNamed(page, QStringLiteral("noticeText"))->property("text").toString(),
             QStringLiteral("That drive isn’t on this device any more. Your files weren’t touched."));
    QQuickItem* back = findNamed(page, QStringLiteral("noticeAction"));
    QVERIFY(back && back->isVisible());
    QCOMPARE(back->property("text").toString(), QStringLiteral("Back"));
    QCOMPARE(places_->backToFilesAsked, 0);
    QVERIFY(QTest::qWaitFor([&] { return back->width() > 0; }, kBound));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {},
                      back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
    QCOMPARE(places_->backToFilesAsked, 1);
    // Nothing else was touched: no refresh beyond the ones of coming on screen.
    QCOMPARE(live_->page(), QStringLiteral("gone"));
  }

  // The drive page follows the drive list as it changes: a place whose drive is not listed yet
  // shows the gone-drive page until the list brings its drive. (The list drops no drive while the
  // program runs, so the way back is only ever another drive place.)
  void aDrivePlaceFollowsTheDriveList() {
    constexpr const char* kNew = "01hzx3q9k7abcdefghjkmnpqrv";
    makeView(QStringLiteral(PELK_PLACES_STAND_INS));
    go("drive", kNew);
    QVERIFY(QTest::qWaitFor([&] { return shown("goneDrivePage") != nullptr; }, kBound));
    listed_->setShares({{kWork, "Work"}, {kDesign, "Design"}, {kNew, "New"}});
    listed_->list({{kWork, "Work"}, {kDesign, "Design"}, {kNew, "New"}});
    QVERIFY(listed_->poll());
    QCOMPARE(listed_->drives->mounts().size(), size_t{3});
    QQuickItem* page = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (page = shown("standIn:DriveSettingsPage")) != nullptr; }, kBound));
    QVERIFY(!shown("goneDrivePage"));
    QCOMPARE(page->property("driveID").toString(), QLatin1String(kNew));
  }

  // Coming on screen hands the take-over over and starts the refreshes, each once, in order.
  void appearingStartsTheRefreshesInOrder() {
    // The service reads the device state once as it starts.
    QCOMPARE(steps_, (std::vector<std::string>{"device state"}));
    steps_.clear();
    QVERIFY(!live_->service().takeOverAction);
    makeView(QStringLiteral(PELK_PLACES_STAND_INS));
    QCOMPARE(steps_, (std::vector<std::string>{"cache", "drives", "devices", "finder", "device state", "stores",
                                               "transfers"}));
    QVERIFY(live_->service().takeOverAction);
    steps_.clear();
    live_->service().takeOverAction();
    QCOMPARE(steps_, (std::vector<std::string>{"take over"}));
    // A switch between places is not a new appearance.
    steps_.clear();
    go("team");
    go("settings");
    QCOMPARE(steps_, std::vector<std::string>{});
  }

  // The snapshot follows the models: a change heard many times in one turn of the event loop is
  // built once and published once; signals that change nothing publish nothing.
  void theSnapshotIsPublishedOncePerChangeAndOnlyWhenItDiffers() {
    QTemporaryDir home;
    desktop::Defaults defaults(home.filePath(QStringLiteral("defaults.json")).toStdString());
    const std::unique_ptr<views::PlacesLive> owned = liveOverTheListedDrives(defaults);
    views::PlacesLive& live = *owned;
    std::vector<std::string> ids;
    for (const views::DriveSettings& d : live.snapshot().drives) ids.push_back(d.id);
    QCOMPARE(ids, (std::vector<std::string>{kWork, kDesign}));
    int published = 0;
    connect(&live, &views::PlacesLive::snapshotChanged, this, [&] { ++published; });
    for (int i = 0; i < 3; ++i) emit listed_->drives->backendAnsweredChanged();
    emit listed_->drives->mountsChanged();
    QCoreApplication::processEvents();
    QCOMPARE(published, 0);

    constexpr const char* kNew = "01hzx3q9k7abcdefghjkmnpqrv";
    listed_->setShares({{kWork, "Work"}, {kDesign, "Design"}, {kNew, "New"}});
    listed_->list({{kWork, "Work"}, {kDesign, "Design"}, {kNew, "New"}});
    // Several changes in one turn: the new mount, and the drive list said changed twice more.
    QVERIFY(listed_->poll());
    emit listed_->drives->mountsChanged();
    emit listed_->drives->backendAnsweredChanged();
    QVERIFY(QTest::qWaitFor([&] { return live.snapshot().drives.size() == 3; }, kBound));
    QCoreApplication::processEvents();
    QCOMPARE(published, 1);
    QCOMPARE(live.snapshot().drives.back().id, std::string(kNew));
    QCOMPARE(live.snapshot().drives.back().name, std::string("New"));
  }

  // The drive place's page reads its drive's settings from the last snapshot, anew with each
  // snapshot and each route; any other place, or a drive the snapshot does not list, has none.
  void theDrivePlaceHandsTheDrivesSettingsFromTheSnapshot() {
    QTemporaryDir home;
    desktop::Defaults defaults(home.filePath(QStringLiteral("defaults.json")).toStdString());
    const std::unique_ptr<views::PlacesLive> owned = liveOverTheListedDrives(defaults);
    views::PlacesLive& live = *owned;
    int changes = 0;
    connect(&live, &views::PlacesLive::driveSettingsChanged, this, [&] { ++changes; });
    const auto shownID = [&] {
      const QVariant v = live.driveSettings();
      return v.canConvert<views::DriveSettingsValue>() ? v.value<views::DriveSettingsValue>().id() : QStringLiteral("none");
    };
    QCOMPARE(shownID(), QStringLiteral("none"));
    live.setRoute(QStringLiteral("drive"), std::string(kDesign));
    QCOMPARE(shownID(), QString::fromLatin1(kDesign));
    QCOMPARE(live.driveSettings().value<views::DriveSettingsValue>().name(), QStringLiteral("Design"));
    QVERIFY(changes > 0);
    live.setRoute(QStringLiteral("drive"), std::string("01hzx3q9k7abcdefghjkmnpqrz"));
    QCOMPARE(shownID(), QStringLiteral("none"));
    live.setRoute(QStringLiteral("team"), std::nullopt);
    QCOMPARE(shownID(), QStringLiteral("none"));
    QCOMPARE(live.settingsContext().value(), live.snapshot().context);
    QCOMPARE(live.colours().size(), static_cast<qsizetype>(live.snapshot().colours.size()));
  }

  void becomingActiveReReadsTheDeviceStateAlone() {
    steps_.clear();
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(steps_, (std::vector<std::string>{"device state"}));
    steps_.clear();
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationHidden);
    QCOMPARE(steps_, std::vector<std::string>{});
  }
};

QTEST_MAIN(PlacesLiveTest)
#include "places_live_test.moc"
