// The window's place panels in the whole window's root, headless, over a drive the built daemon
// serves: the Trash place lists the file deleted from the drive, through the window's own trash
// model of that drive, and a press of its Restore key puts it back in the drive; without a drive,
// or without the drive's trash model, the place is an empty stack. The links place over no drive is
// the placeholder with no drive name, and the places whose views are not part of the window yet
// show an empty panel.
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/design/testing/quick_find.h"
#include "app/models/testing/served_save.h"
#include "app/spine/daemon/item_records.h"
#include "app/views/main-window/drive_trashes.h"
#include "app/views/main-window/shell/main_window_state.h"
#include "app/views/main-window/window_places.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/testing/served_daemon.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MosaicPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_ColumnsPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)

namespace {

using namespace pelk;
using namespace pelk::app;
using namespace pelk::app::views;
using pelk::design::testing::findNamed;

bool spinUntil(const std::function<bool()>& holds) { return pelk::app::account::testing::spinUntil(holds); }

// The window's root over a stand-in of the root view whose places are the test's.
constexpr const char* kRoot = R"(
import QtQuick
import Pelk.MainWindow.Shell
MainWindowRoot {
    width: 1280
    height: 800
    view: QtObject {
        readonly property bool showsFirstRun: false
        readonly property QtObject previews: null
        readonly property QtObject player: null
        readonly property QtObject places: windowPlaces
        readonly property MainWindowShell shell: MainWindowShell { state: navigation }
        readonly property string sheet: ""
        readonly property var versionsSubject: ({})
        function appeared() {}
        function disappeared() {}
        function closeSheet() {}
        function firstRunSignIn() {}
    }
}
)";

}  // namespace

class WindowPlacesTest : public QObject {
  Q_OBJECT

  smb::adapter::testing::ServedDaemon served_{PELKOS_DAEMON_PATH};
  std::shared_ptr<DaemonClient> drive_;
  std::unique_ptr<DriveTrashes> trashes_;
  MainWindowState navigation_;
  // What the places read: the page's drive and whether the window has its trash model.
  std::optional<MWDrive> page_drive_;
  bool has_trash_ = true;
  int access_opens_ = 0;
  SettingsNavigator navigator_;
  std::unique_ptr<WindowPlaces> places_;
  QQuickView view_;
  std::unique_ptr<QQuickItem> root_;

  QQuickItem* named(const char* name) { return findNamed(root_.get(), QLatin1String(name)); }
  bool inDrive(const std::string& name) {
    auto items = listContainer(kRootContainer, *drive_);
    return items.ok() &&
           std::any_of(items->begin(), items->end(), [&](const FileProviderItem& i) { return i.name == name; });
  }

 private slots:
  void initTestCase() {
    auto started = served_.start();
    QVERIFY2(started.ok(), started.ok() ? "" : started.error().c_str());
    drive_ = std::make_shared<DaemonClient>(served_.drive_socket(), 30);
    std::string why;
    const uint64_t sheet =
        models::testing::saveThroughDaemon(*drive_, served_.stage_dir() + "/staged", "Call sheet.pdf", "%PDF-1.4\n", why);
    QVERIFY2(sheet != 0, (why + served_.log()).c_str());
    Bytes body;
    wire::put_u64(body, sheet);
    QVERIFY(drive_->request(DaemonOp::del, body).ok());
    QVERIFY(!inDrive("Call sheet.pdf"));

    trashes_ = std::make_unique<DriveTrashes>(DriveTrashPieces::live());
    MWDrive studio;
    studio.id = served_.drive_id();
    studio.name = "Studio";
    studio.mounted = true;
    page_drive_ = studio;
    PlacesInputs in;
    in.pageDrive = [this] { return page_drive_; };
    in.driveID = [this]() -> std::optional<std::string> {
      return page_drive_ ? std::optional(page_drive_->id) : std::nullopt;
    };
    in.currentTrash = [this]() -> models::TrashModel* {
      return has_trash_ ? trashes_->model(served_.drive_id(), served_.drive_socket()) : nullptr;
    };
    in.navigator = &navigator_;
    PlacesHands hands;
    hands.openDriveAccess = [this] { ++access_opens_; };
    places_ = std::make_unique<WindowPlaces>(&navigation_, std::move(in), std::move(hands));

    view_.engine()->addImportPath(QStringLiteral("qrc:/qt-project.org/imports"));
    view_.engine()->rootContext()->setContextProperty(QStringLiteral("windowPlaces"), places_.get());
    view_.engine()->rootContext()->setContextProperty(QStringLiteral("navigation"), &navigation_);
    QQmlComponent component(view_.engine());
    component.setData(kRoot, QUrl(QStringLiteral("qrc:/window_places_test.qml")));
    root_.reset(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(root_, qPrintable(component.errorString()));
    root_->setParentItem(view_.contentItem());
    view_.resize(1280, 800);
    view_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view_));
  }

  void init() {
    MWDrive studio;
    studio.id = served_.drive_id();
    studio.name = "Studio";
    studio.mounted = true;
    page_drive_ = studio;
    has_trash_ = true;
    navigation_.setRoute(QString());
    places_->refresh();
  }

  void theTrashPlaceListsTheDrivesDeletedFileAndRestoresItThroughThePage() {
    navigation_.setRoute(QStringLiteral("trash"));
    QQuickItem* page = nullptr;
    QVERIFY(spinUntil([&] { return (page = named("trashPage")) != nullptr; }));
    // In the stack, leading, where the shell puts a place's panel.
    QCOMPARE(page->mapToScene(QPointF(0, 0)), QPointF(104, 80));
    QQuickItem* row = nullptr;
    QVERIFY2(spinUntil([&] {
               row = findNamed(page, QStringLiteral("plate"));
               return row && row->isVisible();
             }),
             served_.log().c_str());
    QCOMPARE(findNamed(page, QStringLiteral("name"))->property("text").toString(), QStringLiteral("Call sheet.pdf"));
    QCOMPARE(findNamed(page, QStringLiteral("count"))->property("text").toString(), QStringLiteral("1"));

    QQuickItem* restore = findNamed(page, QStringLiteral("restore"));
    QVERIFY(restore && restore->isVisible());
    QTest::mouseClick(&view_, Qt::LeftButton, {},
                      restore->mapToScene(QPointF(restore->width() / 2, restore->height() / 2)).toPoint());
    QQuickItem* landed = findNamed(page, QStringLiteral("landed"));
    QVERIFY(spinUntil([&] { return landed->isVisible(); }));
    QCOMPARE(landed->property("text").toString(), QStringLiteral("Call sheet.pdf is back in the top of the drive."));
    // The empty page comes with the reload after the restore.
    QVERIFY(spinUntil([&] { return findNamed(page, QStringLiteral("empty"))->isVisible(); }));
    QVERIFY(inDrive("Call sheet.pdf"));
  }

  void withoutADriveOrItsTrashModelTheTrashPlaceIsAnEmptyStack() {
    navigation_.setRoute(QStringLiteral("trash"));
    QVERIFY(spinUntil([&] { return named("trashPage") != nullptr; }));

    const struct {
      const char* name;
      bool drive;
      bool trash;
    } cases[] = {{"no drive", false, true}, {"no trash model", true, false}, {"neither", false, false}};
    for (const auto& c : cases) {
      if (!c.drive) page_drive_.reset();
      has_trash_ = c.trash;
      places_->refresh();
      QVERIFY2(places_->trash() == nullptr, c.name);
      QVERIFY2(named("trashPage") == nullptr, c.name);
      QQuickItem* stack = named("placeStack");
      QVERIFY2(stack && stack->isVisible(), c.name);
      // Laid out again on the next frame: nothing in it.
      QVERIFY2(spinUntil([&] { return stack->implicitHeight() == 0; }), c.name);
      init();
      navigation_.setRoute(QStringLiteral("trash"));
      QVERIFY2(spinUntil([&] { return named("trashPage") != nullptr; }), c.name);
    }
  }

  // The links place shows the links page, saying links are on their way, for the page's drive or
  // for none; its key leads to the drive's people.
  void theLinksPlaceShowsTheLinksPageAndThePlacesNotBuiltYetShowEmptyPanels() {
    navigation_.setRoute(QStringLiteral("links"));
    QQuickItem* page = nullptr;
    QVERIFY(spinUntil([&] { return (page = findNamed(named("linksSlot"), QStringLiteral("sharePage"))) != nullptr; }));
    QVERIFY(spinUntil([&] { return findNamed(page, QStringLiteral("unavailableState"))->isVisible(); }));
    QCOMPARE(findNamed(page, QStringLiteral("subtitle"))->property("text").toString(),
             QStringLiteral("Links to files and folders on Studio"));
    QQuickItem* key = findNamed(page, QStringLiteral("giveAccess"));
    QVERIFY(key && key->isVisible());
    QCOMPARE(key->property("title").toString(), QStringLiteral("Give a teammate access"));
    const int before = access_opens_;
    QVERIFY(QMetaObject::invokeMethod(key, "clicked"));
    QCOMPARE(access_opens_, before + 1);

    page_drive_.reset();
    places_->refresh();
    QVERIFY(spinUntil([&] {
      return findNamed(page, QStringLiteral("subtitle"))->property("text").toString() ==
             QStringLiteral("Links and reviews you send");
    }));
    const QVariantMap links = places_->links();
    QCOMPARE(links.value("phase").toString(), QStringLiteral("unavailable"));
    QVERIFY(links.value("drive").isNull());
    QVERIFY(links.value("links").toList().isEmpty());
    QCOMPARE(links.value("policy").toMap().value("audience").toString(), QStringLiteral("anyone"));
    QVERIFY(links.value("policy").toMap().value("maxDays").isNull());

    // The account place's page is the account test's (it needs the account and tray modules).
    for (const char* place : {"team", "settings", "drive"}) {
      navigation_.setRoute(QLatin1String(place));
      QCOMPARE(places_->page(), QStringLiteral("placesLive"));
      QVERIFY2(spinUntil([&] { return findNamed(named("placesLiveSlot"), QStringLiteral("emptyPanel")) != nullptr; }),
               place);
      QVERIFY2(!named("placeStack")->isVisible(), place);
    }
  }

  // The settings place shows its sidebar at the navigator's section and asks the navigator for the
  // section picked there; a section asked from elsewhere (the tray, Ctrl+,) is followed.
  void theSettingsPlaceFollowsAndAsksTheNavigatorsSection() {
    navigator_.setSection(SettingsSection::updates);
    navigation_.setRoute(QStringLiteral("settings"));
    QQuickItem* pane = nullptr;
    QVERIFY(spinUntil(
        [&] { return (pane = findNamed(named("placesLiveSlot"), QStringLiteral("settingsPane"))) != nullptr; }));
    QVERIFY(spinUntil([&] { return pane->isVisible(); }));
    QCOMPARE(pane->property("section").toString(), QStringLiteral("updates"));
    QQuickItem* storage = findNamed(pane, QStringLiteral("placeNavRow1"));
    QVERIFY(storage);
    QTest::mouseClick(&view_, Qt::LeftButton, {}, storage->mapToScene(QPointF(20, 16)).toPoint());
    QCOMPARE(navigator_.section(), SettingsSection::storage);
    QCOMPARE(pane->property("section").toString(), QStringLiteral("storage"));
    navigator_.setSection(SettingsSection::support);
    QCOMPARE(pane->property("section").toString(), QStringLiteral("support"));
    places_->askSettingsSection(QStringLiteral("nowhere"));
    QCOMPARE(navigator_.section(), SettingsSection::support);
    navigation_.setRoute(QStringLiteral("team"));
    QVERIFY(spinUntil([&] { return !pane->isVisible(); }));
  }

  // The drive place's tab is the navigator's: a tab asked from elsewhere (Settings › Storage's
  // Change asks for the device tab) reaches the page, and the page's pick is kept there.
  void theDrivePlacesTabIsTheNavigators() {
    QSignalSpy changed(places_.get(), &WindowPlaces::changed);
    navigator_.setDriveTab(DriveTab::device);
    QCOMPARE(places_->driveTab(), QStringLiteral("device"));
    QCOMPARE(changed.count(), 1);
    places_->askDriveTab(QStringLiteral("access"));
    QCOMPARE(navigator_.driveTab(), DriveTab::access);
    QCOMPARE(places_->driveTab(), QStringLiteral("access"));
    places_->askDriveTab(QStringLiteral("nowhere"));
    QCOMPARE(navigator_.driveTab(), DriveTab::access);
    // The same tab asked again changes nothing the page reads.
    navigator_.setDriveTab(DriveTab::access);
    QCOMPARE(changed.count(), 2);
  }

  // The team place's tab is the navigator's too: a window ask for the team at a tab reaches the
  // page, and the sidebar's pick is kept there.
  void theTeamPlacesTabIsTheNavigators() {
    QSignalSpy changed(places_.get(), &WindowPlaces::changed);
    navigator_.open({WindowAsk::Team{TeamTab::plan}});
    QCOMPARE(places_->teamTab(), QStringLiteral("plan"));
    QCOMPARE(changed.count(), 1);
    places_->askTeamTab(QStringLiteral("sharing"));
    QCOMPARE(navigator_.team(), TeamTab::sharing);
    QCOMPARE(places_->teamTab(), QStringLiteral("sharing"));
    places_->askTeamTab(QStringLiteral("Sharing"));
    places_->askTeamTab(QStringLiteral("billing"));
    QCOMPARE(navigator_.team(), TeamTab::sharing);
    QCOMPARE(changed.count(), 2);
  }

  void aViewIsFoundByNameInTheWindowsModulesOnly() {
    QCOMPARE(places_->viewNamed(QStringLiteral("DriveTrashPage")),
             QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/MainWindow/DriveTrashPage.qml")));
    QCOMPARE(places_->viewNamed(QStringLiteral("ConfirmCard")),
             QUrl(QStringLiteral("qrc:/qt-project.org/imports/Pelk/Settings/ConfirmCard.qml")));
    QVERIFY(places_->viewNamed(QStringLiteral("NoSuchPage")).isEmpty());
    QVERIFY(places_->viewNamed(QStringLiteral("../Design/Well")).isEmpty());
    QVERIFY(places_->viewNamed(QString()).isEmpty());
  }

  void theHandsReachTheWindowAndTheTakeOverOnlyFromACopyInPlace() {
    const struct {
      const char* copy;
      int takenOver;
    } cases[] = {{"/opt/pelkDrive", 1}, {"/home/ana/Downloads/pelkDrive", 0}};
    for (const auto& c : cases) {
      std::vector<std::string> asked;
      int takenOver = 0;
      PlacesInputs in;
      in.copyFolder = c.copy;
      in.home = "/home/ana";
      PlacesHands hands;
      hands.openDrive = [&](const std::string& id, DriveTab tab) {
        asked.push_back(id + (tab == DriveTab::access ? " access" : tab == DriveTab::general ? " general" : " other"));
      };
      hands.backToFiles = [&] { asked.push_back("files"); };
      hands.showMeAround = [&] { asked.push_back("tour"); };
      hands.takeOver = [&] { ++takenOver; };
      WindowPlaces places(&navigation_, std::move(in), std::move(hands));
      QCOMPARE(places.takeOverOffered(), c.takenOver == 1);
      places.takeOver();
      QCOMPARE(takenOver, c.takenOver);
      places.openDrive(QStringLiteral("d1"), QStringLiteral("access"));
      places.openDrive(QStringLiteral("d1"), QStringLiteral("sideways"));
      places.backToFiles();
      places.showMeAround();
      // Those the window left empty do nothing.
      places.invite();
      places.transfer();
      places.newDrive();
      places.openDriveAccess();
      QCOMPARE(asked, (std::vector<std::string>{"d1 access", "d1 general", "files", "tour"}));
    }
  }

  void cleanupTestCase() {
    root_.reset();
    places_.reset();
    trashes_.reset();
  }
};

QTEST_MAIN(WindowPlacesTest)
#include "window_places_test.moc"
