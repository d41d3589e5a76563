// The shell's animations on the test's clock: each watched change moves what it moves along its
// curve or spring, millisecond by millisecond against the closed forms — the player (the layers'
// opacity and the player's), the wall (the islands' fraction and the content's leading inset), the
// inspector (its opacity and the trailing inset), the transfers and the overlay (what the slots
// draw, moved by the shell's choice, the overlay layer's own list, tray and pill, and the title
// row's drive menu), a sheet and the update sheet (the blur beneath), the sheet's scrim fading in
// and out — and under reduce motion every one of them lands at once.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/design/environment.h"
#include "app/design/motion.h"
#include "app/design/testing/made_with_motion.h"
#include "app/design/testing/manual_animation_driver.h"
#include "app/design/tokens/tokens.h"

Q_IMPORT_QML_PLUGIN(Pelk_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_MainWindow_Shell_TestingPlugin)
Q_IMPORT_QML_PLUGIN(Pelk_PresencePlugin)
Q_IMPORT_QML_PLUGIN(Pelk_SettingsPlugin)

namespace {

using pelk::design::testing::ManualAnimationDriver;

// A shell over a mosaic of clips, with slots that fade what an open overlay and the transfers
// would show, moved by the shell's own choice of motion.
constexpr char kShell[] = R"(
import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
Shell {
  id: s
  width: 1280
  height: 800
  property alias state: navigation
  property real overlayShown: shell.overlay !== "" ? 1 : 0
  property real pillShown: shell.transfers.length > 0 ? 1 : 0
  Behavior on overlayShown { enabled: s.layerMotion !== ""; ShellMove { motion: s.layerMotion } }
  Behavior on pillShown { enabled: s.layerMotion !== ""; ShellMove { motion: s.layerMotion } }
  wall: RecordingWall {}
  shell: MainWindowShell {
    state: MainWindowState { id: navigation }
    page: ({ drive: { id: "d1", name: "Footage", colour: "cobalt", mounted: true }, trail: [], phase: "loaded",
             items: [MainWindowValues.item({ id: 1, name: "A001.mov" }), MainWindowValues.item({ id: 2, name: "Still.jpg" })],
             picked: "" })
  }
}
)";

// The same shell with the window's title row, whose drive menu hangs from the window bar.
constexpr char kTitledShell[] = R"(
import QtQuick
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
Shell {
  id: s
  width: 1280
  height: 800
  property alias state: navigation
  titleRow: Component { TitleRow { shell: s.shell } }
  wall: RecordingWall {}
  shell: MainWindowShell {
    state: MainWindowState { id: navigation }
    page: ({ drive: { id: "d1", name: "Footage", colour: "cobalt", mounted: true }, trail: [], phase: "loaded", items: [],
             picked: "" })
  }
}
)";

constexpr char kSheet[] = "import QtQuick\nRectangle { width: 100; height: 100 }";

struct Expect {
  const char* property;
  double from;
  double to;
  QObject* on = nullptr;  // what holds the property; the followed shell when null
};

// A change made to the shell, the motion token it should take and what it moves.
struct Change {
  const char* what;
  std::function<void()> change;
  const char* token;
  QList<Expect> expects;
};

// The shell with its own overlay layer in the overlay slot; `moving` sets the transfers in flight.
constexpr char kOverlays[] = R"(
import QtQuick
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing
import Pelk.Tray
Shell {
  id: s
  width: 1280
  height: 800
  property alias state: navigation
  function moving(count) {
    const rows = []
    for (let i = 0; i < count; ++i) {
      rows.push(TrayValues.transfer({ drive: "d1", fileID: i + 1, size: 100, local: 100, owed: 50, flags: 0x10, path: "/Cut.mov" }))
    }
    shell.transfers = rows
  }
  function showSheet(on) { sheet = on ? scrimmed : null }
  property Component scrimmed: Component {
    SheetScrim { shellView: s; content: Component { Item { implicitWidth: 100; implicitHeight: 100 } } }
  }
  wall: RecordingWall {}
  overlays: Component { OverlayLayer { shellView: s } }
  shell: MainWindowShell {
    state: MainWindowState { id: navigation }
    workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
    page: ({ drive: { id: "d1", name: "Footage", colour: "cobalt", mounted: true }, trail: [], phase: "loaded",
             items: [MainWindowValues.item({ id: 1, name: "Notes.pdf" })], picked: "" })
  }
}
)";

// Where a motion token has the value at `ms` after it starts, as a share of the way (0 to 1).
double share(const pelk::design::MotionToken& token, int ms) {
  if (token.kind == pelk::design::MotionKind::spring) {
    return pelk::design::springPosition(token.response, token.damping, ms / 1000.0);
  }
  return pelk::design::bezierY(token, std::min(1.0, ms / (token.seconds * 1000.0)));
}

}  // namespace

class ShellMotionTest : public QObject {
  Q_OBJECT

  QQmlEngine engine_;

  std::unique_ptr<QQuickItem> make(bool reduceMotion, const char* source = kShell) {
    return pelk::design::testing::makeWithMotion(engine_, source, QUrl(QStringLiteral("qrc:/shell_motion.qml")),
                                                 {reduceMotion, false});
  }
  QObject* navigation(QQuickItem* shell) { return shell->property("state").value<QObject*>(); }
  QObject* model(QQuickItem* shell) { return shell->property("shell").value<QObject*>(); }
  QObject* wall(QQuickItem* shell) { return shell->property("wall").value<QObject*>(); }

  // Makes the change, then follows every expected value for the token's whole run. The clock
  // the animation starts on may be a few milliseconds in (Qt's timer counts from its last tick),
  // so the first moved value fixes where on the curve it is; every later one must follow the
  // curve from there, and it must have started promptly.
  void follow(QQuickItem* shell, ManualAnimationDriver& driver, const std::function<void()>& change, const char* token,
              const QList<Expect>& expects) {
    const pelk::design::MotionToken* motion = pelk::design::findMotion(token);
    QVERIFY(motion);
    const auto read = [&](const Expect& e) { return (e.on ? e.on : shell)->property(e.property).toDouble(); };
    for (const Expect& e : expects) QCOMPARE(read(e), e.from);
    change();
    const int run = pelk::design::durationMs(*motion);
    QVERIFY(run > 0);
    const Expect& lead = expects.front();
    std::optional<int> offset;  // the animation's own time at ms 0 of the follow
    for (int ms = 1; ms <= run + 200; ++ms) {
      driver.advanceBy(1);
      if (!offset) {
        const double now = read(lead);
        if (now == lead.from) {
          QVERIFY2(ms < 50, qPrintable(QStringLiteral("%1 did not start").arg(QLatin1String(lead.property))));
          continue;
        }
        int best = 1;
        for (int t = 1; t <= run; ++t) {
          const double at = lead.from + (lead.to - lead.from) * share(*motion, t);
          const double bestAt = lead.from + (lead.to - lead.from) * share(*motion, best);
          if (std::abs(at - now) < std::abs(bestAt - now)) best = t;
        }
        QVERIFY2(best <= 50, qPrintable(QStringLiteral("%1 started %2 ms in").arg(QLatin1String(lead.property)).arg(best)));
        offset = best - ms;
      }
      const int t = ms + *offset;
      for (const Expect& e : expects) {
        const double now = read(e);
        const double want = t >= run ? e.to : e.from + (e.to - e.from) * share(*motion, t);
        QVERIFY2(std::abs(now - want) <= 2e-3 * std::abs(e.to - e.from) + 1e-9,
                 qPrintable(QStringLiteral("%1 at %2 ms: %3, not %4").arg(QLatin1String(e.property)).arg(t).arg(now).arg(want)));
      }
      if (t > run + 20) break;
    }
    QVERIFY2(offset, token);
    for (const Expect& e : expects) QCOMPARE(read(e), e.to);
  }

  // One change after another, each followed along its animation; stops at the first that fails.
  void followEach(QQuickItem* shell, ManualAnimationDriver& driver, const std::vector<Change>& rows) {
    for (const Change& row : rows) {
      follow(shell, driver, row.change, row.token, row.expects);
      if (QTest::currentTestFailed()) {
        qWarning("while %s", row.what);
        return;
      }
    }
  }

 private slots:
  void initTestCase() { engine_.addImportPath(QStringLiteral("qrc:/qt-project.org/imports")); }

  void eachChangeMovesWithItsAnimation() {
    ManualAnimationDriver driver;
    auto shell = make(false);
    QVERIFY(shell);
    driver.advanceBy(2000);  // the islands arrive
    QObject* nav = navigation(shell.get());
    QObject* shellModel = model(shell.get());
    QObject* theWall = wall(shell.get());
    QCOMPARE(theWall->property("enabled").toBool(), true);

    QQmlComponent sheet(&engine_);
    sheet.setData(kSheet, QUrl(QStringLiteral("qrc:/sheet.qml")));
    const auto slot = [&](const char* name, QQmlComponent* to) { shell->setProperty(name, QVariant::fromValue(to)); };
    const std::vector<Change> rows = {
        {"the wall hides", [&] { theWall->setProperty("hidden", true); }, "settle",
         {{"islandsFraction", 1, 0}, {"contentLeading", 104, 0}}},
        {"the wall shows", [&] { theWall->setProperty("hidden", false); }, "settle",
         {{"islandsFraction", 0, 1}, {"contentLeading", 0, 104}}},
        {"the inspector comes",
         [&] {
           nav->setProperty("selection", 2);
           nav->setProperty("inspector", true);
         },
         "motionModalIn", {{"inspectorOpacity", 0, 1}, {"trailingInset", 16, 352}}},
        {"the inspector goes", [&] { nav->setProperty("inspector", false); }, "motionModalIn",
         {{"inspectorOpacity", 1, 0}, {"trailingInset", 352, 16}}},
        {"the player opens", [&] { nav->setProperty("cinema", true); }, "settle",
         {{"layersOpacity", 1, 0}, {"cinemaOpacity", 0, 1}}},
        {"the player closes", [&] { nav->setProperty("cinema", false); }, "settle",
         {{"layersOpacity", 0, 1}, {"cinemaOpacity", 1, 0}}},
        {"a transfer starts", [&] { shellModel->setProperty("transfers", QVariantList{QVariantMap{{"fileID", 7}}}); },
         "motionModalIn", {{"pillShown", 0, 1}}},
        {"the transfers end", [&] { shellModel->setProperty("transfers", QVariantList{}); }, "motionModalOut",
         {{"pillShown", 1, 0}}},
        {"an overlay opens", [&] { nav->setProperty("overlay", QStringLiteral("workspaces")); }, "motionPopoverIn",
         {{"overlayShown", 0, 1}}},
        {"the overlay closes", [&] { nav->setProperty("overlay", QString()); }, "motionModalOut", {{"overlayShown", 1, 0}}},
        {"a sheet comes up", [&] { slot("sheet", &sheet); }, "motionModalIn", {{"blurRadius", 0, 6}}},
        {"the sheet goes", [&] { slot("sheet", nullptr); }, "motionModalIn", {{"blurRadius", 6, 0}}},
        {"the update sheet comes up", [&] { slot("updateSheet", &sheet); }, "motionModalIn", {{"blurRadius", 0, 6}}},
        {"the update sheet goes", [&] { slot("updateSheet", nullptr); }, "motionModalIn", {{"blurRadius", 6, 0}}},
    };
    followEach(shell.get(), driver, rows);
  }

  // The overlay layer's own views: each fades in while growing from 0.97 and fades out along the
  // motion the shell chose, the pill giving way to the tray and coming back as it closes; a pill
  // whose transfers ended fades out still showing them; under reduce motion all land at once.
  void theOverlaysFadeAndGrowWithTheShellsMotion() {
    ManualAnimationDriver driver;
    auto shell = make(false, kOverlays);
    QVERIFY(shell);
    driver.advanceBy(2000);
    QObject* nav = navigation(shell.get());
    QObject* list = shell->findChild<QObject*>(QStringLiteral("workspaceListFrame"));
    QObject* tray = shell->findChild<QObject*>(QStringLiteral("transfersTrayFrame"));
    QObject* pill = shell->findChild<QObject*>(QStringLiteral("transfersPillFrame"));
    QVERIFY(list && tray && pill);
    const auto moving = [&](int count) { QMetaObject::invokeMethod(shell.get(), "moving", Q_ARG(QVariant, count)); };
    const std::vector<Change> rows = {
        {"a transfer starts", [&] { moving(1); }, "motionModalIn", {{"shown", 0, 1, pill}, {"scale", 0.97, 1, pill}}},
        {"the tray opens", [&] { nav->setProperty("overlay", QStringLiteral("transfers")); }, "motionPopoverIn",
         {{"shown", 0, 1, tray}, {"scale", 0.97, 1, tray}, {"shown", 1, 0, pill}}},
        {"the tray closes", [&] { nav->setProperty("overlay", QString()); }, "motionModalOut",
         {{"shown", 1, 0, tray}, {"scale", 1, 0.97, tray}, {"shown", 0, 1, pill}}},
        {"the list opens", [&] { nav->setProperty("overlay", QStringLiteral("workspaces")); }, "motionPopoverIn",
         {{"shown", 0, 1, list}, {"scale", 0.97, 1, list}, {"shown", 1, 0, pill}}},
        {"the list closes", [&] { nav->setProperty("overlay", QString()); }, "motionModalOut",
         {{"shown", 1, 0, list}, {"shown", 0, 1, pill}}},
        {"the transfers end", [&] { moving(0); }, "motionModalOut", {{"shown", 1, 0, pill}, {"scale", 1, 0.97, pill}}},
    };
    followEach(shell.get(), driver, rows);
    if (QTest::currentTestFailed()) return;

    // Halfway out, the pill still shows the transfers that ended; once faded it is gone.
    moving(1);
    driver.advanceBy(2000);
    moving(0);
    driver.advanceBy(40);
    auto* loader = shell->findChild<QObject*>(QStringLiteral("transfersPillLoader"));
    QVERIFY(loader);
    const double partWay = pill->property("shown").toDouble();
    QVERIFY2(partWay > 0 && partWay < 1, qPrintable(QString::number(partWay)));
    QVERIFY(loader->property("item").value<QObject*>());
    QCOMPARE(pill->property("rows").toList().size(), 1);
    driver.advanceBy(400);
    QCOMPARE(loader->property("item").value<QObject*>(), nullptr);
  }

  // The sheet on its scrim fades in and out along the sheets' spring.
  void theSheetFadesInAndOutWithTheShellsMotion() {
    ManualAnimationDriver driver;
    auto shell = make(false, kOverlays);
    QVERIFY(shell);
    driver.advanceBy(2000);
    QMetaObject::invokeMethod(shell.get(), "showSheet", Q_ARG(QVariant, true));
    QCoreApplication::processEvents();  // the scrim starts once the change has settled
    auto* scrim = shell->findChild<QQuickItem*>(QStringLiteral("sheetScrim"));
    QVERIFY(scrim);
    const pelk::design::MotionToken* spring = pelk::design::findMotion("motionModalIn");
    QVERIFY(spring);
    const int run = pelk::design::durationMs(*spring);
    driver.advanceBy(run / 4);
    const double early = scrim->opacity();
    QVERIFY2(early > 0.05 && early < 0.99, qPrintable(QString::number(early)));
    driver.advanceBy(run);
    QCOMPARE(scrim->opacity(), 1.0);

    // Closed, it fades out over what it showed and only then leaves the slot.
    auto* slot = shell->findChild<QObject*>(QStringLiteral("sheetSlot"));
    QVERIFY(slot);
    QMetaObject::invokeMethod(shell.get(), "showSheet", Q_ARG(QVariant, false));
    QCoreApplication::processEvents();
    driver.advanceBy(run / 4);
    const double leaving = scrim->opacity();
    QVERIFY2(leaving > 0.01 && leaving < 0.95, qPrintable(QString::number(leaving)));
    QCOMPARE(slot->property("item").value<QObject*>(), scrim);
    QVERIFY(!scrim->isEnabled());
    // Opened again while it fades: the same scrim comes back.
    QMetaObject::invokeMethod(shell.get(), "showSheet", Q_ARG(QVariant, true));
    driver.advanceBy(run);
    QCOMPARE(slot->property("item").value<QObject*>(), scrim);
    QCOMPARE(scrim->opacity(), 1.0);
    QVERIFY(scrim->isEnabled());
    QMetaObject::invokeMethod(shell.get(), "showSheet", Q_ARG(QVariant, false));
    QCoreApplication::processEvents();
    driver.advanceBy(run + 100);
    QCOMPARE(slot->property("item").value<QObject*>(), nullptr);
  }

  void underReduceMotionTheOverlaysComeAndGoAtOnce() {
    ManualAnimationDriver driver;
    auto shell = make(true, kOverlays);
    QVERIFY(shell);
    QObject* nav = navigation(shell.get());
    QObject* tray = shell->findChild<QObject*>(QStringLiteral("transfersTrayFrame"));
    QObject* pill = shell->findChild<QObject*>(QStringLiteral("transfersPillFrame"));
    QVERIFY(tray && pill);
    QMetaObject::invokeMethod(shell.get(), "moving", Q_ARG(QVariant, 2));
    QCOMPARE(pill->property("shown").toDouble(), 1.0);
    QCOMPARE(pill->property("scale").toDouble(), 1.0);
    nav->setProperty("overlay", QStringLiteral("transfers"));
    QCOMPARE(tray->property("shown").toDouble(), 1.0);
    QCOMPARE(pill->property("shown").toDouble(), 0.0);
    QCOMPARE(pill->property("visible").toBool(), false);
  }

  // The drive menu fades and grows in from 0.97 about its top-right corner with the overlay's
  // spring, and leaves on the exit curve; under reduce motion it is there and gone at once.
  void theDriveMenuComesAndGoesWithTheOverlay() {
    ManualAnimationDriver driver;
    auto shell = make(false, kTitledShell);
    QVERIFY(shell);
    driver.advanceBy(2000);
    QObject* nav = navigation(shell.get());
    auto* slot = shell->findChild<QQuickItem*>(QStringLiteral("driveMenuSlot"));
    QVERIFY(slot);
    QCOMPARE(slot->property("active").toBool(), false);
    follow(slot, driver, [&] { nav->setProperty("overlay", QStringLiteral("driveMenu")); }, "motionPopoverIn",
           {{"opacity", 0, 1}});
    QVERIFY(shell->findChild<QQuickItem*>(QStringLiteral("driveMenu")));
    follow(slot, driver, [&] { nav->setProperty("overlay", QString()); }, "motionModalOut", {{"opacity", 1, 0}});
    QCOMPARE(slot->property("active").toBool(), false);

    auto still = make(true, kTitledShell);
    QVERIFY(still);
    QObject* stillNav = navigation(still.get());
    auto* stillSlot = still->findChild<QQuickItem*>(QStringLiteral("driveMenuSlot"));
    QVERIFY(stillSlot);
    stillNav->setProperty("overlay", QStringLiteral("driveMenu"));
    QCOMPARE(stillSlot->opacity(), 1.0);
    stillNav->setProperty("overlay", QString());
    QCOMPARE(stillSlot->opacity(), 0.0);
    QCOMPARE(stillSlot->property("active").toBool(), false);
  }

  // A change no watched value makes is not animated: a mosaic left for a list takes the full
  // inset at once (the islands come back on their own curve).
  void anUnwatchedChangeLandsAtOnce() {
    ManualAnimationDriver driver;
    auto shell = make(false);
    QVERIFY(shell);
    driver.advanceBy(2000);
    QObject* theWall = wall(shell.get());
    theWall->setProperty("hidden", true);
    driver.advanceBy(400);
    QCOMPARE(shell->property("contentLeading").toDouble(), 0.0);
    model(shell.get())->setProperty(
        "page", QVariantMap{{"phase", QStringLiteral("loaded")},
                            {"items", QVariantList{QVariantMap{{"id", 5}, {"name", QStringLiteral("Notes.pdf")}}}}});
    QCOMPARE(theWall->property("hidden").toBool(), false);
    QCOMPARE(shell->property("contentLeading").toDouble(), 104.0);
  }

  void underReduceMotionNothingMoves() {
    ManualAnimationDriver driver;
    auto shell = make(true);
    QVERIFY(shell);
    QObject* nav = navigation(shell.get());
    QObject* shellModel = model(shell.get());
    QObject* theWall = wall(shell.get());
    const auto at = [&](const char* property) { return shell->property(property).toDouble(); };
    theWall->setProperty("hidden", true);
    QCOMPARE(at("islandsFraction"), 0.0);
    QCOMPARE(at("contentLeading"), 0.0);
    theWall->setProperty("hidden", false);
    nav->setProperty("selection", 2);
    nav->setProperty("inspector", true);
    QCOMPARE(at("inspectorOpacity"), 1.0);
    QCOMPARE(at("trailingInset"), 352.0);
    nav->setProperty("cinema", true);
    QCOMPARE(at("layersOpacity"), 0.0);
    QCOMPARE(at("cinemaOpacity"), 1.0);
    shellModel->setProperty("transfers", QVariantList{QVariantMap{{"fileID", 7}}});
    QCOMPARE(at("pillShown"), 1.0);
    nav->setProperty("overlay", QStringLiteral("transfers"));
    QCOMPARE(at("overlayShown"), 1.0);
    QQmlComponent sheet(&engine_);
    sheet.setData(kSheet, QUrl(QStringLiteral("qrc:/sheet.qml")));
    shell->setProperty("sheet", QVariant::fromValue(&sheet));
    QCOMPARE(at("blurRadius"), 6.0);
    QCOMPARE(shellModel->property("layerMotion").toString(), QString());
    QCOMPARE(shellModel->property("shellMotion").toString(), QString());
  }
};

QTEST_MAIN(ShellMotionTest)
#include "motion_test.moc"
