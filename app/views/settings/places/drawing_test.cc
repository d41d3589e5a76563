// The places' own pages drawn by pelk-render in the four ways people look at them (1x and 2x,
// light and dark), without a QML error: the settings place at its Support section with a
// collection running and the badge legend open, the account place signed out and signed in over
// the devices panel, and the gone-drive page. PELK_PICTURES_OUT, when set, keeps the pictures
// there for people to look at.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class PlacesDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void thePlacesDraw_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::newRow("support") << QStringLiteral("support.qml") << QStringLiteral("1000x1000");
    QTest::newRow("account") << QStringLiteral("account_place.qml") << QStringLiteral("2352x3000");
    QTest::newRow("gone") << QStringLiteral("gone_drive.qml") << QStringLiteral("1000x300");
  }
  void thePlacesDraw() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    if (!kept.isEmpty()) QVERIFY(QDir().mkpath(kept));
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(size)) {
      const QString stem = view.chopped(4) + QLatin1Char(' ') + way.name + QStringLiteral(".png");
      const QString out = kept.isEmpty() ? dir_.filePath(QStringLiteral("out.png")) : kept + QLatin1Char('/') + stem;
      const QStringList options =
          way.options + QStringList{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")};
      QVERIFY2(pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM),
                                                  QStringLiteral(PELK_PLACES_VIEWS "/") + view, out, options),
               qPrintable(stem));
    }
  }
};

QTEST_GUILESS_MAIN(PlacesDrawingTest)
#include "drawing_test.moc"
