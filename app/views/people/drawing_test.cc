// The fresh sign-in's sheet and the flow row drawn by pelk-render in the four ways people look at
// them, without a QML error: each phase of the sheet, its keys hovered and pressed, and a long
// title with a right-to-left name (testing/views/fresh_sign_in.qml); tags and a field wrapping at
// three widths (flow_row.qml); a drive's Access tab as an Owner, as a Member who manages it with
// the change card, as a Guest, loading, unavailable, failed, offline, with the composer and with
// the role guide (access_*.qml). PELK_PICTURES_OUT, when set, keeps the pictures there for people
// to look at.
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
    // The Access tab on the sample team, each way it is seen.
    for (const char* way : {"owner", "member_change", "guest", "loading", "unavailable", "failed", "offline",
                            "composer", "guide"}) {
      const QString name = QStringLiteral("access_") + QLatin1String(way);
      QTest::newRow(qPrintable(name)) << name << QStringLiteral("1040x1150");
    }
  }
  void theViewsDraw() {
    QFETCH(QString, name);
    QFETCH(QString, size);
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    if (!kept.isEmpty()) QVERIFY(QDir().mkpath(kept));
    const QString view = QStringLiteral(PELK_PEOPLE_VIEWS "/") + name + QStringLiteral(".qml");
    // Named by view, as the kept pictures of both views share one folder.
    auto ways = pelk::design::testing::everyScaleAndAppearance(size);
    for (auto& way : ways) way.name = name + QLatin1Char(' ') + way.name;
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), view, kept.isEmpty() ? dir_.path() : kept, ways,
        {QStringLiteral("--set"), QStringLiteral("reduceMotion=true")});
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(PeopleDrawingTest)
#include "drawing_test.moc"
