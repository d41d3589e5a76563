// The update views drawn by pelk-render in the four ways people look at them (1x and 2x, light and
// dark), without a QML error: the banner in each state, alone and first in the tray's frame (and
// the frame with nothing on offer, where it takes no room); the what's-new sheet over the listed
// shell on offer, waiting, armed, downloading and installing, with each of its menus open, and
// narrow with long and right-to-left names; the menus side by side; the updater's error notice
// (its OK hovered and pressed too);
// the compact key in each state. The banner, the tray, the menus and the key are drawn again with
// hover or press forced on their controls.
// The rows come in sets, one ctest test each (PELK_PICTURES names the set; unset, every set), so
// each keeps well inside a test's time; PELK_PICTURES_OUT, when set, keeps the pictures there (a
// folder per set) for people to look at.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class UpdateViewsDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  static QString chosenSet() { return qEnvironmentVariable("PELK_PICTURES"); }
  static bool inChosenSet(const char* set) { return chosenSet().isEmpty() || chosenSet() == QLatin1String(set); }

 private slots:
  void initTestCase() {
    const QStringList sets{QStringLiteral("controls"), QStringLiteral("menus"), QStringLiteral("sheet_states"),
                           QStringLiteral("sheet_menus_and_names"), QStringLiteral("notices")};
    QVERIFY2(chosenSet().isEmpty() || sets.contains(chosenSet()), "PELK_PICTURES names no set of pictures");
  }
  void everySetDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("shown");  // the interaction forced on the controls, or none
    for (const char* shown : {"", "Hover", "Pressed"}) {
      const QString tag = *shown ? QStringLiteral(" ") + QLatin1String(shown) : QString();
      if (inChosenSet("controls")) {
        QTest::newRow(qPrintable("banners" + tag)) << "banners" << "440x700" << QString::fromLatin1(shown);
        QTest::newRow(qPrintable("tray" + tag)) << "tray_update" << "440x560" << QString::fromLatin1(shown);
      }
      if (inChosenSet("menus")) {
        QTest::newRow(qPrintable("menus" + tag)) << "menus" << "920x340" << QString::fromLatin1(shown);
      }
    }
    if (inChosenSet("sheet_states")) {
      for (const char* sheet :
           {"sheet_available", "sheet_waiting", "sheet_armed", "sheet_downloading", "sheet_installing"}) {
        QTest::newRow(sheet) << sheet << "1280x800" << QString();
      }
    }
    if (inChosenSet("sheet_menus_and_names")) {
      for (const char* sheet : {"sheet_remind", "sheet_pick"}) QTest::newRow(sheet) << sheet << "1280x800" << QString();
      QTest::newRow("sheet, hovered") << "sheet_available" << "1280x800" << "Hover";
      QTest::newRow("sheet, long and right-to-left names, narrow") << "sheet_long" << "720x800" << QString();
    }
    if (inChosenSet("notices")) {
      QTest::newRow("error notice") << "error_notice" << "900x480" << QString();
      QTest::newRow("error notice, hovered") << "error_notice" << "900x480" << "Hover";
      QTest::newRow("error notice, pressed") << "error_notice" << "900x480" << "Pressed";
      QTest::newRow("tray states") << "tray_update_states" << "2232x420" << QString();
      QTest::newRow("tray states, hovered") << "tray_update_states" << "2232x420" << "Hover";
      QTest::newRow("toolbar key") << "toolbar_buttons" << "800x64" << QString();
      QTest::newRow("toolbar key, pressed") << "toolbar_buttons" << "800x64" << "Pressed";
    }
  }
  void everySetDraws() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    QFETCH(QString, shown);
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    const QString set = shown.isEmpty() ? view : view + QLatin1Char(' ') + shown.toLower();
    const QString out = (kept.isEmpty() ? dir_.path() : kept) + QLatin1Char('/') + set;
    QVERIFY(QDir().mkpath(out));
    const QStringList options =
        shown.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--set"), QStringLiteral("interactionShown=") + shown};
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_UPDATES_VIEWS "/") + view + QStringLiteral(".qml"), out,
        pelk::design::testing::everyScaleAndAppearance(size), options);
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(UpdateViewsDrawingTest)
#include "drawing_test.moc"
