// The drive's menu as pelk-render draws it on Xvfb (GL draws the glass's blur; the software renderer
// of the Qt Quick tests would not): opened over a page of red and blue, its ground beside the rows
// is one opaque colour over both, the page colour under the glass tint, at both scales and in both
// appearances, and not the page seen through it.

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

#include "app/design/testing/render_run.h"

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
    // In the menu's padding, 4 in from its sides (over the red and over the blue), down its
    // height between its corners.
    for (int y = 90; y <= 180; y += 10) {
      for (int x : {106, 321}) {
        const QRgb seen = img.pixel(x * scale, y * scale);
        const int off = std::max({std::abs(qRed(seen) - ground), std::abs(qGreen(seen) - ground),
                                  std::abs(qBlue(seen) - ground)});
        QVERIFY2(off <= 3, qPrintable(QStringLiteral("at %1, %2 the menu shows %3, %4, %5")
                                          .arg(x)
                                          .arg(y)
                                          .arg(qRed(seen))
                                          .arg(qGreen(seen))
                                          .arg(qBlue(seen))));
      }
    }
  }
};

QTEST_MAIN(MenuDrawingTest)
#include "menu_drawing_test.moc"
