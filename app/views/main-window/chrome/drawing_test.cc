// The chrome drawn by pelk-render (testing/views/window_chrome.qml) in the four ways people look at
// it, without a QML error; and in the picture the lights are where they belong: each sample's close
// light is drawn in its red at rest, under the pointer and pressed, and not at all once faded out.

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

namespace {

// A point of sample i's close light at 1x, beside its cross: the samples stand 156 apart from y 46,
// 24 in; the light's centre is 39 across and 40 down in its sample.
QPoint closeLightOf(int sample) { return {24 + 39 + 4, 46 + 156 * sample + 40}; }

}  // namespace

class ChromeDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString draw(const QStringList& options) {
    const QString out = dir_.filePath(QStringLiteral("chrome.png"));
    const bool drawn = pelk::design::testing::renderView(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_CHROME_VIEWS "/window_chrome.qml"), out,
        options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")});
    return drawn ? out : QString();
  }

 private slots:
  void everyWayDraws() {
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_CHROME_VIEWS "/window_chrome.qml"), dir_.path(),
        pelk::design::testing::everyScaleAndAppearance(QStringLiteral("520x640")), {});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }

  void theLightsShowUntilFaded_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
  }

  void theLightsShowUntilFaded() {
    QFETCH(QString, appearance);
    const QString out = draw({QStringLiteral("--size"), QStringLiteral("520x640"), QStringLiteral("--scale"),
                              QStringLiteral("1"), QStringLiteral("--appearance"), appearance});
    QVERIFY(!out.isEmpty());
    const QImage picture(out);
    QCOMPARE(picture.size(), QSize(520, 640));
    for (int sample = 0; sample < 3; ++sample) {
      const QColor c = picture.pixelColor(closeLightOf(sample));
      QVERIFY2(c.red() > c.green() + 80 && c.red() > c.blue() + 80,
               qPrintable(QStringLiteral("sample %1: %2").arg(sample).arg(c.name())));
    }
    // Faded out: the sample's own ground where the light was, as beside it.
    QCOMPARE(picture.pixelColor(closeLightOf(3)), picture.pixelColor(closeLightOf(3) - QPoint(20, 0)));
  }
};

QTEST_GUILESS_MAIN(ChromeDrawingTest)
#include "drawing_test.moc"
