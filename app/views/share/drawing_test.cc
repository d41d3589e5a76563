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

#include "app/design/testing/picture_sets.h"

namespace {

using Set = pelk::design::testing::PictureSet;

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

  void theViewsDraw_data() { pelk::design::testing::addPictureRows(kSets, kForced); }
  void theViewsDraw() {
    const QStringList notDrawn = pelk::design::testing::drawPictureRow(QStringLiteral(PELK_RENDER_PROGRAM),
                                                                       QStringLiteral(PELK_SHARE_VIEWS), outDir());
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(ShareDrawingTest)
#include "drawing_test.moc"
