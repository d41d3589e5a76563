// The column view drawn by pelk-render: the row scrolled past its first island, with the leading
// fade drawn through the row's mask, matches its golden images; every picture of the column views
// draws without a QML error. Remake the goldens after an intended change of drawing with:
//   PELK_REMAKE_GOLDENS=1 ctest --test-dir build/asan -R columns_drawing_test

#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/golden.h"
#include "app/design/testing/render_run.h"

class ColumnsDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString render(const QString& view, const QStringList& options) {
    const QString out = dir_.filePath(QStringLiteral("out.png"));
    if (!pelk::design::testing::renderView(QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_COLUMNS_VIEWS "/") + view,
                                           out, options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")})) {
      return {};
    }
    return out;
  }
  static QStringList opts(const char* size, const char* scale, const char* appearance) {
    return QStringList{QStringLiteral("--size"), QLatin1String(size), QStringLiteral("--scale"), QLatin1String(scale),
                       QStringLiteral("--appearance"), QLatin1String(appearance), QStringLiteral("--set"),
                       QStringLiteral("reduceMotion=true")};
  }

 private slots:
  void theFadedRowMatchesItsGoldens_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
  }

  void theFadedRowMatchesItsGoldens() {
    QFETCH(QString, appearance);
    const QString out = render(QStringLiteral("browser.qml"), opts("900x560", "1", qPrintable(appearance)));
    QVERIFY(!out.isEmpty());
    const QString why = pelk::design::testing::compareWithGolden(
        out, QStringLiteral(PELK_COLUMNS_GOLDENS "/browser_scrolled_%1_1x.png").arg(appearance));
    QVERIFY2(why.isEmpty(), qPrintable(why));
  }

  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("three deep, all in view") << "browser.qml" << opts("1232x560", "2", "light");
    QTest::newRow("compact") << "browser_compact.qml" << opts("1200x560", "2", "dark");
    QTest::newRow("a long note over a listing") << "browser_note.qml" << opts("700x360", "2", "dark");
    QTest::newRow("island states") << "island_states.qml" << opts("1832x360", "1", "dark");
    QTest::newRow("rows") << "rows.qml" << opts("600x260", "2", "light");
    QTest::newRow("previews") << "preview.qml" << opts("680x620", "1", "dark");
  }

  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    QVERIFY(!render(view, options).isEmpty());
  }
};

QTEST_GUILESS_MAIN(ColumnsDrawingTest)
#include "drawing_test.moc"
