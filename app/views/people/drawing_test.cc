// The fresh sign-in's sheet and the flow row drawn by pelk-render in the four ways people look at
// them, without a QML error: each phase of the sheet, its keys hovered and pressed, and a long
// title with a right-to-left name (testing/views/fresh_sign_in.qml); tags and a field wrapping at
// three widths (flow_row.qml). PELK_PICTURES_OUT, when set, keeps the pictures there for
// people to look at.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

class PeopleDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void theViewsDraw_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::newRow("sheet") << QStringLiteral("fresh_sign_in") << QStringLiteral("1120x1160");
    QTest::newRow("flow row") << QStringLiteral("flow_row") << QStringLiteral("560x420");
  }
  void theViewsDraw() {
    QFETCH(QString, name);
    QFETCH(QString, size);
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    if (!kept.isEmpty()) QVERIFY(QDir().mkpath(kept));
    const QString view = QStringLiteral(PELK_PEOPLE_VIEWS "/") + name + QStringLiteral(".qml");
    for (const auto& way : pelk::design::testing::everyScaleAndAppearance(size)) {
      const QString stem = name + QLatin1Char(' ') + way.name + QStringLiteral(".png");
      const QString out = kept.isEmpty() ? dir_.filePath(QStringLiteral("out.png")) : kept + QLatin1Char('/') + stem;
      const QStringList options =
          way.options + QStringList{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")};
      QVERIFY2(pelk::design::testing::renderStill(QStringLiteral(PELK_RENDER_PROGRAM), view, out, options),
               qPrintable(stem));
    }
  }
};

QTEST_GUILESS_MAIN(PeopleDrawingTest)
#include "drawing_test.moc"
