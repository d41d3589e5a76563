// The tabs' names, labels and symbols, which tabs each person is offered, the tab drawn, and the
// header line under the drive's title.
#include <gtest/gtest.h>

#include "app/views/settings/drive/model/drive_header.h"
#include "app/services/settings/model/drive_tab.h"
#include "app/views/settings/drive/model/drive_tabs_offered.h"

namespace pelk::app::views {
namespace {

// Pins the four tabs in column order together with their raw names, labels and symbols. The raw
// name is checked both ways, from tab to text and back.
TEST(DriveTab, RawValueLabelAndSymbolInTheColumnsOrder) {
  const struct {
    DriveTab tab;
    const char* raw;
    const char* label;
    const char* symbol;
  } cases[] = {
      {DriveTab::general, "general", "General", "slider.horizontal.3"},
      {DriveTab::device, "device", "On this device", "internaldrive"},
      {DriveTab::access, "access", "Access", "person.2"},
      {DriveTab::danger, "danger", "Danger zone", "exclamationmark.triangle"},
  };
  // ASSERT, not EXPECT: the loop below indexes kDriveTabs by the row number, so a shorter list has
  // to stop the test before it is read past its end.
  ASSERT_EQ(std::size(cases), kDriveTabs.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(kDriveTabs[i], c.tab) << c.raw;
    EXPECT_EQ(rawValue(c.tab), c.raw);
    EXPECT_EQ(driveTabLabel(c.tab), c.label) << c.raw;
    EXPECT_EQ(driveTabSymbol(c.tab), c.symbol) << c.raw;
    EXPECT_EQ(driveTabFromRaw(c.raw), c.tab) << c.raw;
  }
}

TEST(DriveTab, OnlyAnExactRawValueNamesATab) {
  // Near misses of real names: another case, a trailing space, a label instead of a raw name. They
  // show that the lookup neither trims, folds case nor accepts labels.
  for (const char* text : {"", "General", "danger ", "dangerzone", "Danger zone", "on this device"})
    EXPECT_EQ(driveTabFromRaw(text), std::nullopt) << text;
}

// A drive with a fixed id and name, and only the two fields that the tab rules read left to the
// caller. The id shows up again in the expected identities, the name in the expected header lines.
DriveSettings driveOf(std::optional<std::string> sharedBy, bool isGuest) {
  DriveSettings d;
  d.id = "d-1";
  d.name = "Footage";
  d.sharedBy = std::move(sharedBy);
  d.isGuest = isGuest;
  return d;
}

// The Danger zone only for an Owner or Admin who is no Guest, on a drive of their organization.
TEST(VisibleDriveTabs, EveryRoleWithAndWithoutASharerAndAsAGuest) {
  using enum DriveTab;
  // The vectors are compared element by element, so these lists pin the order of the tabs as well
  // as which are present.
  const std::vector<DriveTab> all{general, device, access, danger};
  const std::vector<DriveTab> safe{general, device, access};
  // Four roles, with and without a sharer, as a guest or not: 16 rows, the full table. Just two of
  // them expect the Danger zone, the owner and the admin with both flags false.
  const struct {
    TeamRole role;
    bool shared;
    bool guest;
    std::vector<DriveTab> tabs;
  } cases[] = {
      {TeamRole::owner, false, false, all},  {TeamRole::owner, true, false, safe},
      {TeamRole::owner, false, true, safe},  {TeamRole::owner, true, true, safe},
      {TeamRole::admin, false, false, all},  {TeamRole::admin, true, false, safe},
      {TeamRole::admin, false, true, safe},  {TeamRole::admin, true, true, safe},
      {TeamRole::member, false, false, safe}, {TeamRole::member, true, false, safe},
      {TeamRole::member, false, true, safe}, {TeamRole::member, true, true, safe},
      {TeamRole::guest, false, false, safe}, {TeamRole::guest, true, false, safe},
      {TeamRole::guest, false, true, safe},  {TeamRole::guest, true, true, safe},
  };
  for (const auto& c : cases) {
    // The sharer's name is arbitrary; the rule asks only whether there is one.
    const DriveSettings d = driveOf(c.shared ? std::optional<std::string>("Northwind") : std::nullopt, c.guest);
    EXPECT_EQ(visibleDriveTabs(c.role, d), c.tabs)
        << rawValue(c.role) << (c.shared ? " shared" : "") << (c.guest ? " guest" : "");
  }
}

// Covers both outcomes: a tab that is offered comes back as asked, and one that is not falls back
// to General instead of being drawn.
TEST(ShownTab, AnOfferedTabAsAskedElseGeneral) {
  const struct {
    const char* name;
    TeamRole role;
    bool shared;
    DriveTab asked;
    DriveTab shown;
  } cases[] = {
      {"an owner's danger zone", TeamRole::owner, false, DriveTab::danger, DriveTab::danger},
      {"a member asking for the danger zone", TeamRole::member, false, DriveTab::danger, DriveTab::general},
      {"a guest asking for the danger zone", TeamRole::guest, false, DriveTab::danger, DriveTab::general},
      {"an owner on a shared drive", TeamRole::owner, true, DriveTab::danger, DriveTab::general},
      {"a member's access tab", TeamRole::member, false, DriveTab::access, DriveTab::access},
      {"a member's device tab", TeamRole::member, true, DriveTab::device, DriveTab::device},
  };
  for (const auto& c : cases) {
    // The guest flag stays false here, so each fallback in the table comes from the role or from
    // the sharer.
    const DriveSettings d = driveOf(c.shared ? std::optional<std::string>("Northwind") : std::nullopt, false);
    const DriveTab shown = shownTab(c.asked, c.role, d);
    EXPECT_EQ(shown, c.shown) << c.name;
    // The expected text is built from the table's tab, not from the result, so the owner's first
    // row must give exactly d-1-danger.
    EXPECT_EQ(shownTabIdentity(d, shown), "d-1-" + std::string(rawValue(c.shown))) << c.name;
  }
}

// The order of precedence shows in the device rows: with a sharer the line names the sharer, and
// only without one does it say that the settings are for this device.
TEST(DriveHeader, SharerFirstThenTheDeviceTabThenTheDrivesScope) {
  const struct {
    const char* name;
    std::optional<std::string> sharedBy;
    DriveTab tab;
    const char* line;
    const char* symbol;
  } cases[] = {
      {"shared, general", "Northwind", DriveTab::general, "Shared by Northwind", "person.crop.circle.badge.checkmark"},
      {"shared, device", "Northwind", DriveTab::device, "Shared by Northwind", "person.crop.circle.badge.checkmark"},
      {"own, device", std::nullopt, DriveTab::device, "Only this device", "laptopcomputer"},
      {"own, general", std::nullopt, DriveTab::general, "Shared settings: changes apply to everyone on Footage",
       "person.2"},
      {"own, access", std::nullopt, DriveTab::access, "Shared settings: changes apply to everyone on Footage",
       "person.2"},
      {"own, danger", std::nullopt, DriveTab::danger, "Shared settings: changes apply to everyone on Footage",
       "person.2"},
  };
  for (const auto& c : cases) {
    // The drive is named Footage by driveOf, which is the name the lines for an own drive quote.
    const DriveSettings d = driveOf(c.sharedBy, false);
    EXPECT_EQ(headerLine(d, c.tab), c.line) << c.name;
    EXPECT_EQ(headerSymbol(d, c.tab), c.symbol) << c.name;
  }
}

}  // namespace
}  // namespace pelk::app::views
