// The shell drawn by pelk-render from a drive listed afresh: pelk-listed-drive runs the built
// daemon, lists the drive with the browser and makes its posters and its clip's file, and the shell
// is drawn over what it wrote — its top folder as a list, Selects as a mosaic scrolled with the
// islands hidden, sixteen drives in the rail at its top and scrolled to its end, the inspector
// beside the list (and beside the list decorated with an upload from another device, a download and
// a file open elsewhere), and the player playing the clip over the dark inspector, the drive's menu
// hanging from the window bar and the workspace pill's menu, the workspace list and the transfers
// tray open, the transfers pill beside the inspector and a sheet on its scrim — at both scales and
// in both appearances, and the list at the smaller window too; then the window's own folder content
// over it: the folder as a list, as a mosaic and in columns (also offline, with a kept clip's
// length in its preview, and with only files in the cloud), the notice with no drive, a failed
// listing and an empty drive root; and the window's root over it, every slot filled: a list, a
// mosaic, its states, the workspace list and the transfers tray; the window on its Trash place,
// over what pelk-trashed-drive deleted from a drive the built daemon served: listed, a restore
// running, landed, every item back and no drive; and its sheets: a clip's versions (as the versions
// sheet's recording lists them) and the share sheet's empty panel; and the root's alert column in
// each of its states, over the pages of a drive not mounted that stand below it, a mount under way
// with the bar's spinner, and a safeguard question over the window.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <utility>
#include <vector>

#include <utility>
#include <vector>

#include "app/design/testing/render_run.h"

class ShellDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  bool render(const QString& view, const QStringList& options) {
    return pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.filePath(QStringLiteral("out.png")),
                                              options);
  }

 private slots:
  void theShellDrawsOverADriveListedAfresh() {
    const QString listed = dir_.filePath(QStringLiteral("listed"));
    const QString listerSaid = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_LISTED_DRIVE_PROGRAM), {listed});
    QVERIFY2(listerSaid.isEmpty(), qPrintable(listerSaid));
    QVERIFY(QFile::exists(listed + QStringLiteral("/listed.js")));
    const QString views = QStringLiteral(PELK_SHELL_VIEWS "/");
    for (const QString& shared :
         {QStringLiteral("ListedShell.qml"), QStringLiteral("ListedRoot.qml"), QStringLiteral("ListedPlaces.qml"),
          QStringLiteral("StandInAlerts.qml"), QStringLiteral("ManyDrives.qml"), QStringLiteral("ShellTour.qml")}) {
      QFile::remove(dir_.filePath(shared));
      QVERIFY(QFile::copy(views + shared, dir_.filePath(shared)));
    }
    const QString recorded = dir_.filePath(QStringLiteral("recorded/versions.js"));
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("recorded"))));
    QFile::remove(recorded);
    QVERIFY(QFile::copy(QStringLiteral(PELK_VERSIONS_VIEWS "/recorded/versions.js"), recorded));
    // The pictures come in sets, one ctest test each (PELK_PICTURES names the set), so each set
    // keeps well inside a test's time on a small machine.
    const std::map<QString, std::vector<std::pair<const char*, const char*>>> sets{
        {QStringLiteral("shell"),
         {{"shell_list.qml", "1280x800"}, {"shell_list.qml", "960x600"}}},
        {QStringLiteral("mosaic"), {{"shell_mosaic_scrolled.qml", "1280x800"}}},
        {QStringLiteral("rail"), {{"shell_rail_many.qml", "1280x800"}, {"shell_rail_many_end.qml", "1280x800"}}},
        {QStringLiteral("inspector"),
         {{"shell_inspector.qml", "1280x800"}, {"shell_inspector_folder.qml", "1280x800"}, {"shell_live.qml", "1280x800"}}},
        // The player waits for its clip to load and play, the slowest picture by far.
        {QStringLiteral("cinema"), {{"shell_cinema.qml", "1280x800"}}},
        {QStringLiteral("menus"),
         {{"shell_drive_menu.qml", "1280x800"}, {"shell_pill_menu.qml", "1280x800"}, {"shell_workspaces.qml", "1280x800"},
          {"shell_transfers.qml", "1280x800"}, {"shell_pill.qml", "1280x800"}, {"shell_sheet.qml", "1280x800"}}},
        {QStringLiteral("states"),
         {{"shell_folder_list.qml", "1280x800"}, {"shell_folder_mosaic.qml", "1280x800"},
          {"shell_folder_columns.qml", "1280x800"}, {"shell_columns_offline.qml", "1280x800"},
          {"shell_columns_cloud_offline.qml", "1280x800"}, {"shell_no_drive.qml", "1280x800"}, {"shell_failed.qml", "1280x800"},
          {"shell_empty_root.qml", "1280x800"}}},
        {QStringLiteral("root"),
         {{"root_list.qml", "1280x800"}, {"root_mosaic.qml", "1280x800"}, {"root_states.qml", "1280x4000"},
          {"root_overlays.qml", "1280x1600"}}},
        {QStringLiteral("places"), {{"root_trash.qml", "1280x800"}, {"root_places.qml", "1280x3200"}}},
        {QStringLiteral("sheets"), {{"root_sheets.qml", "1280x1600"}}},
        {QStringLiteral("tour"), {{"shell_tour.qml", "1280x800"}, {"shell_tour_closing.qml", "1280x800"}}},
        {QStringLiteral("alerts"),
         {{"root_alerts.qml", "1280x2880"}, {"root_alerts_over_page.qml", "1280x2400"}, {"root_mounting.qml", "1280x1600"},
          {"root_safeguard.qml", "1280x2400"}}},
    };
    const auto set = sets.find(QString::fromLocal8Bit(qgetenv("PELK_PICTURES")));
    QVERIFY2(set != sets.end(), "PELK_PICTURES names no set of pictures");
    const auto& pictures = set->second;
    if (set->first == QLatin1String("places")) {
      const QString trashed = dir_.filePath(QStringLiteral("trashed"));
      const QString makerSaid = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_TRASHED_DRIVE_PROGRAM), {trashed});
      QVERIFY2(makerSaid.isEmpty(), qPrintable(makerSaid));
      QVERIFY(QFile::exists(trashed + QStringLiteral("/trashed.js")));
    }
    for (const auto& [name, size] : pictures) {
      const QString view = dir_.filePath(QLatin1String(name));
      QFile::remove(view);
      QVERIFY(QFile::copy(views + QLatin1String(name), view));
      // The media stack's streaming threads outlive a picture of a playing clip, holding storage
      // the leak checker's tracer crashes on: the player's pictures are drawn without the check.
      const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
      if (QLatin1String(name) == QLatin1String("shell_cinema.qml")) qputenv("ASAN_OPTIONS", sanitizer + ":detect_leaks=0");
      // The scrolled mosaic, the dearest picture to draw, is drawn two ways (1x light, 2x dark).
      auto ways = pelk::design::testing::everyScaleAndAppearance(QLatin1String(size));
      if (QLatin1String(name) == QLatin1String("shell_mosaic_scrolled.qml")) {
        ways.removeIf([](const auto& way) {
          return way.name != QLatin1String("light 1x") && way.name != QLatin1String("dark 2x");
        });
      }
      const QStringList notDrawn = pelk::design::testing::renderWaysStill(
          QStringLiteral(PELK_RENDER_PROGRAM), view, dir_.path(), ways, {QStringLiteral("--set"), QStringLiteral("reduceMotion=true")});
      QVERIFY2(notDrawn.isEmpty(), qPrintable(QLatin1String(name) + QLatin1Char(' ') + QLatin1String(size) + QLatin1Char(' ') +
                                              notDrawn.join(QStringLiteral(", "))));
      qputenv("ASAN_OPTIONS", sanitizer);
    }
  }
};

QTEST_MAIN(ShellDrawingTest)
#include "drawing_test.moc"
