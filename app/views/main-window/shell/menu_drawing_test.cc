// The drive's menu as pelk-render draws it on Xvfb (GL draws the glass's blur; the software renderer
// of the Qt Quick tests would not): opened over a page of red and blue stripes, its ground between
// its rows is one opaque colour across the menu's width, the page colour under the glass tint, at
// both scales and in both appearances, and not the page seen through it. The menu is found in the
// picture, not at a fixed place: the window bar's width, which places it, follows the bar's texts
// and the desktop's window buttons.

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

#include "app/design/testing/render_run.h"

namespace {

bool isGround(QRgb seen, int ground) {
  return std::max({std::abs(qRed(seen) - ground), std::abs(qGreen(seen) - ground), std::abs(qBlue(seen) - ground)}) <= 3;
}

// The longest run of ground-coloured pixels along row `y`, as [first, last]; {-1, -2} for none.
std::pair<int, int> longestGround(const QImage& img, int y, int ground) {
  std::pair<int, int> best{-1, -2};
  int start = -1;
  for (int x = 0; x <= img.width(); ++x) {
    const bool in = x < img.width() && isGround(img.pixel(x, y), ground);
    if (in && start < 0) start = x;
    if (!in && start >= 0) {
      if (x - 1 - start > best.second - best.first) best = {start, x - 1};
      start = -1;
    }
  }
  return best;
}

}  // namespace

class MenuDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void theDriveMenuHidesThePageBeneath_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("ground");  // each channel: glassFill (72 %) over bg
    QTest::newRow("light 1x") << QStringLiteral("light") << 1 << 254;  // white over 0.9804
    QTest::newRow("light 2x") << QStringLiteral("light") << 2 << 254;
    QTest::newRow("dark 1x") << QStringLiteral("dark") << 1 << 14;  // 0.0667 over 0.0314
    QTest::newRow("dark 2x") << QStringLiteral("dark") << 2 << 14;
  }
  void theDriveMenuHidesThePageBeneath() {
    QFETCH(QString, appearance);
    QFETCH(int, scale);
    QFETCH(int, ground);
    const QString out = dir_.filePath(QStringLiteral("menu.png"));
    QVERIFY(pelk::design::testing::renderStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_SHELL_VIEWS "/drive_menu_over_page.qml"), out,
        {QStringLiteral("--size"), QStringLiteral("640x400"), QStringLiteral("--scale"), QString::number(scale),
         QStringLiteral("--appearance"), appearance, QStringLiteral("--set"), QStringLiteral("reduceMotion=true")}));
    const QImage img = QImage(out).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(img.width(), 640 * scale);
    // The menu's top padding, the gaps between its rows and its bottom padding: each crosses the
    // menu in one colour from side to side (224 less its rim and the rounding of its corners),
    // over a dozen stripes of the page.
    for (int y : {78, 113, 143, 193}) {
      const auto [first, last] = longestGround(img, y * scale, ground);
      QVERIFY2(last - first + 1 >= 200 * scale,
               qPrintable(QStringLiteral("at y %1 the menu's ground spans only x %2..%3").arg(y).arg(first).arg(last)));
    }
  }
};

QTEST_MAIN(MenuDrawingTest)
#include "menu_drawing_test.moc"
