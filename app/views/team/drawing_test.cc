// The People tab, the organization tabs, and the invite and transfer sheets drawn by pelk-render in
// the four ways people look at them,
// without a QML error, on the pages pelk-access-drive recorded at the gateway stand-in, where long
// and right-to-left names stand among the people: the tab loading, ready as the Owner with a
// Guest's card, offline with every change refused, unavailable, failed, read by a Member, an
// Admin's own card, a team of one; the invite sheet blank for an Admin, a Guest composed with
// picks, a Member's invite answered and an Admin's refused; each organization tab for the Owner
// with the live service and the canned one, General for an Admin, loading offline, failed, a long
// right-to-left name at a narrow width, a Member's People alone; the transfer sheet as this
// version opens it and with two Admins, one picked. The Owner's People tab, the Guest's sheet,
// General and Plan with nothing coming soon, Sharing with everything coming soon and the transfer
// sheet are drawn again with every control hovered, pressed and disabled-looking forced.
// The rows come in two sets, one ctest test each (PELK_PICTURES names the set: "people", the People
// tab and the invite sheet; "organization", the organization tabs and the transfer sheet; unset,
// both), so each keeps well inside a test's time. PELK_PICTURES_OUT, when set, keeps the pictures
// there for people to look at.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <span>
#include <vector>

#include "app/design/testing/picture_sets.h"

namespace {

using Set = pelk::design::testing::PictureSet;

constexpr Set kSets[] = {
    {"people_loading", "1040x200"},    {"people_ready", "1240x900"},       {"people_offline", "1240x900"},
    {"people_unavailable", "1040x520"}, {"people_failed", "1040x240"},     {"people_member", "1240x900"},
    {"people_admin_card", "1240x900"},  {"people_alone", "1040x320"},      {"invite_blank", "688x520"},
    {"invite_guest", "688x820"},        {"invite_sent", "688x560"},        {"invite_refused", "688x560"},
    {"org_general_live", "1040x820"},   {"org_general_canned", "1040x820"}, {"org_sharing_live", "1040x620"},
    {"org_sharing_canned", "1040x620"}, {"org_activity_live", "1040x420"},  {"org_activity_canned", "1040x420"},
    {"org_plan_live", "1040x420"},      {"org_plan_canned", "1040x420"},    {"org_general_admin", "1040x820"},
    {"org_general_loading", "1040x520"}, {"org_general_failed", "1040x420"}, {"org_member", "1040x520"},
    {"org_general_long", "720x820"},    {"transfer_unavailable", "688x400"}, {"transfer_two_admins", "688x440"},
};
// Drawn again with every control hovered, then pressed; a forced state looks the same at both
// scales, so these are drawn at 1x only.
constexpr Set kForced[] = {{"people_ready", "1240x900"},      {"invite_guest", "688x820"},
                            {"org_general_canned", "1040x820"}, {"org_plan_canned", "1040x420"},
                            {"org_sharing_live", "1040x620"},   {"transfer_two_admins", "688x440"}};

QString chosenSet() { return qEnvironmentVariable("PELK_PICTURES"); }

// The sets of `all` in the chosen set of rows, told by the start of their view's name.
std::vector<Set> inChosenSet(std::span<const Set> all) {
  const QString chosen = chosenSet();
  std::vector<Set> kept;
  for (const Set& set : all) {
    const QString view = QLatin1String(set.view);
    const bool people = view.startsWith(QLatin1String("people_")) || view.startsWith(QLatin1String("invite_"));
    if (chosen.isEmpty() || (chosen == QLatin1String("people")) == people) kept.push_back(set);
  }
  return kept;
}

}  // namespace

class TeamDrawingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString outDir() const {
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    return kept.isEmpty() ? dir_.path() : kept;
  }

 private slots:
  void initTestCase() {
    QVERIFY2(chosenSet().isEmpty() || chosenSet() == QLatin1String("people") ||
                 chosenSet() == QLatin1String("organization"),
             "PELK_PICTURES names no set of pictures");
    const QString kept = qEnvironmentVariable("PELK_PICTURES_OUT");
    if (!kept.isEmpty()) QVERIFY(QDir().mkpath(kept));
  }

  void theViewsDraw_data() { pelk::design::testing::addPictureRows(inChosenSet(kSets), inChosenSet(kForced)); }
  void theViewsDraw() {
    const QStringList notDrawn = pelk::design::testing::drawPictureRow(QStringLiteral(PELK_RENDER_PROGRAM),
                                                                       QStringLiteral(PELK_TEAM_VIEWS), outDir());
    QVERIFY2(notDrawn.isEmpty(), qPrintable(notDrawn.join(QStringLiteral(", "))));
  }
};

QTEST_GUILESS_MAIN(TeamDrawingTest)
#include "drawing_test.moc"
