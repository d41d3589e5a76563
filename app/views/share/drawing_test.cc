// The share sheet, the links page and a link's row drawn by pelk-render in the four ways people
// look at them, without a QML error: the sheet as this version opens it, ready with its options
// open for three invited people, its list of links in every life with an editor and an inline
// question, and around the list (failed, offline, reading, refused); the page not in this
// version, ready with everyone's links and offline, and narrow with long and right-to-left names.
// The options and the list are drawn again with every control hovered, then pressed.
// PELK_PICTURES_OUT, when set, keeps the pictures there for people to look at.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/design/testing/render_run.h"

namespace {

using pelk::design::testing::RenderWay;

struct Set {
  const char* view;
  const char* size;
};
constexpr Set kSets[] = {
    {"share_sheet_unavailable", "680x460"}, {"share_sheet_options", "680x1180"}, {"share_sheet_links", "1360x760"},
    {"share_sheet_phases", "1360x1000"},    {"share_pages", "760x1320"},         {"share_page_narrow", "460x900"},
};
// A forced state looks the same at both scales, so these are drawn at 1x only.
constexpr Set kForced[] = {{"share_sheet_options", "680x1180"}, {"share_sheet_links", "1360x760"}, {"share_pages", "760x1320"}};

}  // namespace

class ShareDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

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
    QTest::addColumn<QString>("shown");
    for (const Set& s : kSets) QTest::newRow(s.view) << s.view << s.view << s.size << QString();
    for (const Set& s : kForced) {
      for (const char* shown : {"Hover", "Pressed"}) {
        const QString name = QString::fromLatin1(s.view) + QLatin1Char(' ') + QString::fromLatin1(shown).toLower();
        QTest::newRow(qPrintable(name)) << s.view << name << s.size << QString::fromLatin1(shown);
      }
    }
  }
  void theViewsDraw() {
    QFETCH(QString, view);
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(QString, shown);
    QList<RenderWay> ways = pelk::design::testing::everyScaleAndAppearance(size);
    QStringList options{QStringLiteral("--set"), QStringLiteral("reduceMotion=true")};
    if (!shown.isEmpty()) {
      ways.removeIf([](const RenderWay& w) { return w.scale != QLatin1String("1"); });
      options << QStringLiteral("--set") << QStringLiteral("interactionShown=") + shown;
    }
    for (auto& way : ways) way.name = name + QLatin1Char(' ') + way.name;
    const QStringList notDrawn = pelk::design::testing::renderWaysStill(
        QStringLiteral(PELK_RENDER_PROGRAM), QStringLiteral(PELK_SHARE_VIEWS "/") + view + QStringLiteral(".qml"),
        outDir(), ways, options);
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(ShareDrawingTest)
#include "drawing_test.moc"
