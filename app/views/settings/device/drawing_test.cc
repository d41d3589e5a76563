// The device's settings pages drawn by pelk-render in the four ways people look at them (1x and
// 2x, light and dark), without a QML error: General, Storage, Updates and Account in their states
// side by side. PELK_PICTURES_OUT, when set, keeps the pictures there for people to look at.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class DevicePagesDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void thePagesDraw_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("size");
    QTest::newRow("general") << QStringLiteral("general_pages.qml") << QStringLiteral("2208x1100");
    QTest::newRow("general, nothing to open") << QStringLiteral("general_no_settings.qml") << QStringLiteral("720x1100");
    QTest::newRow("storage") << QStringLiteral("storage_pages.qml") << QStringLiteral("2208x1200");
    QTest::newRow("updates") << QStringLiteral("updates_pages.qml") << QStringLiteral("720x1200");
    QTest::newRow("account") << QStringLiteral("account_pages.qml") << QStringLiteral("1488x2500");
  }
  void thePagesDraw() {
    QFETCH(QString, view);
    QFETCH(QString, size);
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    if (!kept.isEmpty()) QVERIFY(QDir().mkpath(kept));
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(size)) {
      const QString stem = view.chopped(4) + QLatin1Char(' ') + way.name + QStringLiteral(".png");
      const QString out = kept.isEmpty() ? dir_.filePath(QStringLiteral("out.png")) : kept + QLatin1Char('/') + stem;
      const QStringList options =
          way.options + QStringList{QStringLiteral("--set"), QStringLiteral("motionStill=true")};
      QVERIFY2(pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM),
                                                  QStringLiteral(PELK_DEVICE_VIEWS "/") + view, out, options),
               qPrintable(stem));
    }
  }
};

QTEST_GUILESS_MAIN(DevicePagesDrawingTest)
#include "drawing_test.moc"
