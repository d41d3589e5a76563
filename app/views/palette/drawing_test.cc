// The palette drawn by pelk-render (testing/views/*.qml): every picture draws without a QML error
// at 1x and 2x, light and dark; the glass under the field is filled by the palette itself, so it
// is not black on a desktop without a compositor; the selected row's wash darkens it in light and
// lightens it in dark against the row below.

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class PaletteDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString draw(const QString& view, const QStringList& options) {
    const QString out = dir_.filePath(view + QStringLiteral(".png"));
    const bool drawn = pelk::design::testing::renderStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_PALETTE_VIEWS "/") + view + QStringLiteral(".qml"), out,
        options);
    return drawn ? out : QString();
  }
  static int grey(const QColor& c) { return (c.red() + c.green() + c.blue()) / 3; }

 private slots:
  void everyPictureDraws_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("options");
    for (const char* view : {"recents", "hits", "nothing", "offline", "searching", "shortcut", "finder_ask"})
      for (const auto& way : pelk::design::testing::everyScaleAndAppearance(QStringLiteral("640x560")))
        QTest::newRow(qPrintable(QLatin1String(view) + QLatin1Char(' ') + way.name)) << QString::fromLatin1(view) << way.options;
  }
  void everyPictureDraws() {
    QFETCH(QString, view);
    QFETCH(QStringList, options);
    QVERIFY(!draw(view, options).isEmpty());
  }

  void theGlassAndTheSelectionWash_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
  }
  void theGlassAndTheSelectionWash() {
    QFETCH(QString, appearance);
    const QString out = draw(QStringLiteral("hits"), {QStringLiteral("--size"), QStringLiteral("640x560"), QStringLiteral("--scale"),
                                                      QStringLiteral("1"), QStringLiteral("--appearance"), appearance});
    QVERIFY(!out.isEmpty());
    const QImage picture(out);
    // The search row at 56 high; below the rule the sections: Studio's label, then rows of 48 from
    // y 57 + 8 + 28, the second (selected) one from about 141.
    const int field = grey(picture.pixelColor(400, 28));
    const int selected = grey(picture.pixelColor(400, 150));
    const int below = grey(picture.pixelColor(400, 198));
    QVERIFY2(field > 12, qPrintable(QStringLiteral("the glass is black: %1").arg(field)));
    if (appearance == QLatin1String("light")) QVERIFY2(selected < below, qPrintable(QStringLiteral("%1 %2").arg(selected).arg(below)));
    else QVERIFY2(selected > below, qPrintable(QStringLiteral("%1 %2").arg(selected).arg(below)));
  }
};

QTEST_GUILESS_MAIN(PaletteDrawingTest)
#include "drawing_test.moc"
