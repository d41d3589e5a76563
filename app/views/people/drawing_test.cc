// The fresh sign-in's sheet and the flow row drawn by pelk-render in the four ways people look at
// them, without a QML error: each phase of the sheet, its keys hovered and pressed, and a long
// title with a right-to-left name (testing/views/fresh_sign_in.qml); tags and a field wrapping at
// three widths (flow_row.qml). A drive's Access tab (access_*.qml), each set its own case, on the
// pages pelk-access-drive recorded at the gateway stand-in (testing/views/recorded), where long
// and right-to-left names stand among the people: loading, as the Owner, as a Member who manages
// it, as a Guest, unavailable, failed, offline (its changes disabled), the composer with a Guest
// picked, the change card with a conflict's note, and the role guide's drive tab (locked, as the
// Member sees it) and team tab; the Owner's tab, the composer and the change card also with every
// control hovered and pressed. And the tab drawn from pages the program records afresh.
// PELK_PICTURES_OUT, when set, keeps the pictures there for people to look at.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

namespace {

using pelk::design::testing::RenderWay;

// The Access tab's sets, each drawn at 1x and 2x, light and dark, at a size that holds what it shows.
struct AccessSet {
  const char* name;
  const char* size;
};
constexpr AccessSet kAccessSets[] = {
    {"loading", "1040x660"},   {"owner", "1040x1260"},  {"member", "1040x1260"},    {"guest", "1040x120"},
    {"unavailable", "1040x540"}, {"failed", "1040x440"}, {"offline", "1040x1300"}, {"composer", "1040x1400"},
    {"change", "1040x1400"},   {"guide", "1040x1260"},  {"guide_team", "1040x1260"},
};
// The sets drawn again with every control hovered, then pressed: the ones with the most keys,
// chips and rows. A forced state looks the same at both scales, so these are drawn at 1x only.
constexpr const char* kForcedSets[] = {"owner", "composer", "change"};

QString sizeOf(const QString& set) {
  for (const AccessSet& s : kAccessSets) {
    if (set == QLatin1String(s.name)) return QString::fromLatin1(s.size);
  }
  return {};
}

}  // namespace

class PeopleDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Draws `view` each way, named after `name`, with `options`; the ways not drawn are the failure.
  static QStringList draw(const QString& view, const QString& outDir, const QString& name, QList<RenderWay> ways,
                          const QStringList& options) {
    // Named by set, as the kept pictures of every set share one folder.
    for (auto& way : ways) way.name = name + QLatin1Char(' ') + way.name;
    return pelk::design::testing::renderWaysStill(QStringLiteral(PELK_RENDER_PROGRAM), view, outDir, ways,
                                                  QStringList{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")} +
                                                      options);
  }
  QString outDir() const {
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    return kept.isEmpty() ? dir_.path() : kept;
  }

 private slots:
  void initTestCase() {
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    if (!kept.isEmpty()) QVERIFY(QDir().mkpath(kept));
  }

  void theViewsDraw_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("shown");  // the interaction forced on every control; empty for none
    QTest::newRow("sheet") << "fresh_sign_in" << "fresh_sign_in" << "1120x1160" << QString();
    QTest::newRow("flow row") << "flow_row" << "flow_row" << "560x420" << QString();
    for (const AccessSet& set : kAccessSets) {
      const QString view = QStringLiteral("access_") + QLatin1String(set.name);
      QTest::newRow(qPrintable(view)) << view << view << QString::fromLatin1(set.size) << QString();
    }
    for (const char* set : kForcedSets) {
      const QString view = QStringLiteral("access_") + QLatin1String(set);
      for (const char* shown : {"Hover", "Pressed"}) {
        const QString name = view + QLatin1Char(' ') + QString::fromLatin1(shown).toLower();
        QTest::newRow(qPrintable(name)) << view << name << sizeOf(QLatin1String(set)) << QString::fromLatin1(shown);
      }
    }
  }
  void theViewsDraw() {
    QFETCH(QString, view);
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(QString, shown);
    QList<RenderWay> ways = pelk::design::testing::everyScaleAndAppearance(size);
    QStringList options;
    if (!shown.isEmpty()) {
      ways.removeIf([](const RenderWay& w) { return w.scale != QLatin1String("1"); });
      options = {QStringLiteral("--set"), QStringLiteral("interactionShown=") + shown};
    }
    const QStringList notDrawn =
        draw(QStringLiteral(PELK_PEOPLE_VIEWS "/") + view + QStringLiteral(".qml"), outDir(), name, ways, options);
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }

  // The pages as the stand-in answers them today: a page the scene no longer reads, or a flow the
  // stand-in answers otherwise (the stale change not a conflict), fails here.
  void theAccessTabDrawsFromPagesRecordedAfresh() {
    const QString views = dir_.filePath(QStringLiteral("afresh"));
    QVERIFY(QDir().mkpath(views));
    const QString said = pelk::design::testing::makePictureInputs(QStringLiteral(PELK_ACCESS_DRIVE_PROGRAM),
                                                                  {views + QStringLiteral("/recorded")});
    QVERIFY2(said.isEmpty(), qPrintable(said));
    for (const char* set : {"owner", "guest", "change"}) {
      QList<RenderWay> ways = pelk::design::testing::everyScaleAndAppearance(sizeOf(QLatin1String(set)));
      ways.removeIf([](const RenderWay& w) { return w.name != QLatin1String("light 1x"); });
      const QString view = QStringLiteral("access_") + QLatin1String(set) + QStringLiteral(".qml");
      for (const QString& file : {QStringLiteral("AccessPicture.qml"), view}) {
        QFile::remove(views + QLatin1Char('/') + file);
        QVERIFY(QFile::copy(QStringLiteral(PELK_PEOPLE_VIEWS "/") + file, views + QLatin1Char('/') + file));
      }
      const QStringList notDrawn = draw(views + QLatin1Char('/') + view, dir_.path(),
                                        QStringLiteral("afresh ") + QLatin1String(set), ways, {});
      QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
    }
  }
};

QTEST_GUILESS_MAIN(PeopleDrawingTest)
#include "drawing_test.moc"
