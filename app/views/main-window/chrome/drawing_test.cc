// The chrome drawn by pelk-render (testing/views/window_chrome.qml) in the four ways people look at
// it, without a QML error; and in the picture the buttons are where the desktop's layout puts them:
// each sample's close button is drawn in ink, not in a colour of its own, at the window's right
// where the layout has it there and at its left where it has it there, nothing is drawn on the right
// when the layout has all its buttons on the left, and nothing at all once they are faded out.

#include <QImage>
#include <cstdlib>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

namespace {

// The centre of a button in sample i at 1x, on its glyph: the samples stand 156 apart from y 46, 24
// in, 472 wide; a close button on the right is centred 433 across and 40 down in its sample, one on
// the left 39 across.
QPoint onTheRight(int sample) { return {24 + 433, 46 + 156 * sample + 40}; }
QPoint onTheLeft(int sample) { return {24 + 39, 46 + 156 * sample + 40}; }

// A sample's ground, well clear of the band's buttons.
QPoint groundOf(int sample) { return {24 + 240, 46 + 156 * sample + 100}; }

int lightness(const QColor& c) { return c.lightness(); }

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
        pelk::design::testing::everyScaleAndAppearance(QStringLiteral("520x796")), {});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }

  void theButtonsShowWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
  }

  void theButtonsShowWhereTheLayoutPutsThem() {
    QFETCH(QString, appearance);
    const QString out = draw({QStringLiteral("--size"), QStringLiteral("520x796"), QStringLiteral("--scale"),
                              QStringLiteral("1"), QStringLiteral("--appearance"), appearance});
    QVERIFY(!out.isEmpty());
    const QImage picture(out);
    QCOMPARE(picture.size(), QSize(520, 796));
    // The cross of close, in the ink that stands out from the ground, grey as the ink is.
    const auto inked = [&](QPoint at, int sample) {
      const QColor c = picture.pixelColor(at);
      const QColor ground = picture.pixelColor(groundOf(sample));
      const bool grey = std::abs(c.red() - c.green()) < 16 && std::abs(c.green() - c.blue()) < 16;
      return grey && std::abs(lightness(c) - lightness(ground)) > 60;
    };
    for (const int sample : {0, 1, 2}) {
      QVERIFY2(inked(onTheRight(sample), sample), qPrintable(QStringLiteral("sample %1").arg(sample)));
    }
    QVERIFY(inked(onTheLeft(3), 3));
    // No button on the right where the layout has all three on the left.
    QCOMPARE(picture.pixelColor(onTheRight(3)), picture.pixelColor(groundOf(3)));
    // Faded out: the sample's own ground where the button was.
    QCOMPARE(picture.pixelColor(onTheRight(4)), picture.pixelColor(groundOf(4)));
  }
};

QTEST_GUILESS_MAIN(ChromeDrawingTest)
#include "drawing_test.moc"
