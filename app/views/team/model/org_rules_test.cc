// The organization tabs' rules: the General tab's labels, mark, kept name and Saves, the edit
// rule, the Sharing tab's summary and menus, the Activity rows, and the organization's values
// compared as the tabs rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "app/views/team/model/org_rules.h"

namespace pelk::app::views {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// 2027-03-07 12:00 UTC.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1804420800));

class OrgRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Activity captions are written in local time; with the zone pinned, 2 hours before kNow reads
    // "10:00 AM" on any machine.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_F(OrgRules, TheStorageLimitReadsInDecimalGigabytes) {
  // The largest byte count holds 9,223,372,036 whole GB, about 9.22 EB. 9,300,000,000 GB lies just
  // past it and checks the cap near its edge, while the largest int64 checks the far end.
  const struct {
    std::optional<int64_t> gb;
    const char* label;
  } cases[] = {
      {std::nullopt, "Automatic"},
      {50, "50 GB"},
      {500, "500 GB"},
      {0, "0 bytes"},
      // A negative limit counts as none at all, never as a huge unsigned count.
      {-5, "0 bytes"},
      // Past the largest byte count the figure is capped there instead of wrapping.
      {std::numeric_limits<int64_t>::max(), "9.22 EB"},
      {9'300'000'000, "9.22 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(storageLimitLabel(c.gb), c.label) << (c.gb ? *c.gb : -1);
}

TEST_F(OrgRules, TheGuestAccessAndNewDrivesMenusNameTheirChoice) {
  EXPECT_EQ(guestAccessLabel(std::nullopt), "No end date");
  EXPECT_EQ(guestAccessLabel(1), "1 days");
  EXPECT_EQ(guestAccessLabel(90), "90 days");
  EXPECT_EQ(newDrivesLabel(WhoCanOpen::everyone), "Everyone on the team");
  EXPECT_EQ(newDrivesLabel(WhoCanOpen::onlyAdded), "Only people I add");
  EXPECT_EQ(newDrivesCaption(WhoCanOpen::onlyAdded), "Owners and Admins manage. Everyone else has to be added.");
}

TEST_F(OrgRules, TheMarkAndTheKeptNameCountWholeCharacters) {
  // The mark is cut first and upper-cased after, so "e" with a combining accent becomes "E" with
  // the same accent. The flag is two code points that must stay together, and a Hebrew letter has
  // no upper case, so it comes back unchanged.
  const struct {
    std::string name, mark;
  } marks[] = {
      {"tidewater", "T"},
      {"", ""},
      {"\u00E9cole", "\u00C9"},
      // A letter with a combining accent, and a flag, are one character each.
      {"e\u0301te", "E\u0301"},
      {"\U0001F1F3\U0001F1F4 Oslo", "\U0001F1F3\U0001F1F4"},
      {"\u05D0\u05D1", "\u05D0"},
  };
  for (const auto& c : marks) EXPECT_EQ(orgMark(c.name), c.mark) << c.name;

  // Each of the 70 characters is two code points, so a cut at 64 code points would keep 32 of
  // them; the grapheme cut keeps 64.
  std::string accented;
  for (int i = 0; i < 70; ++i) accented += "e\u0301";
  std::string kept;
  for (int i = 0; i < 64; ++i) kept += "e\u0301";
  EXPECT_EQ(keptName(accented), kept);
  EXPECT_EQ(keptName(std::string(64, 'a')), std::string(64, 'a'));
  // One past the limit loses its last character, while exactly 64 above are kept whole.
  EXPECT_EQ(keptName(std::string(65, 'a')), std::string(64, 'a'));
}

TEST_F(OrgRules, EachSaveWaitsForAChangeTheConnectionAndTheLastSave) {
  // Each refused row that has an edit fails for one reason: the same count, no connection, or a
  // save still running. The shown count ignores the last two, so 4 stays on show while it can't be
  // saved.
  const struct {
    std::optional<int64_t> edited, saved;
    bool online, saving, savable;
    int64_t shown;
  } counts[] = {
      {std::nullopt, 3, true, false, false, 3},
      {std::nullopt, std::nullopt, true, false, false, 1},
      // Unknown at the organization: any value set, 1 again included, may be saved.
      {1, std::nullopt, true, false, true, 1},
      {3, 3, true, false, false, 3},
      {4, 3, true, false, true, 4},
      {4, 3, false, false, false, 4},
      {4, 3, true, true, false, 4},
  };
  for (const auto& c : counts) {
    EXPECT_EQ(guestDevicesSavable(c.edited, c.saved, c.online, c.saving), c.savable);
    EXPECT_EQ(shownGuestDevices(c.edited, c.saved), c.shown);
  }
  // The loop below compares each name with the saved "Tidewater". The empty name and the one of
  // spaces and a tab differ from it, yet are refused as blank.
  const struct {
    const char* shown;
    bool online, saving, savable;
  } names[] = {
      {"Harbour", true, false, true}, {"Tidewater", true, false, false}, {"  \t ", true, false, false},
      {"", true, false, false},       {"Harbour", false, false, false},  {"Harbour", true, true, false},
      // Only spaces and tabs are blank: a line break is text the service is handed as it is.
      {"\n", true, false, true},
  };
  for (const auto& c : names) EXPECT_EQ(nameSavable(c.shown, "Tidewater", c.online, c.saving), c.savable) << c.shown;
}

TEST_F(OrgRules, ChangingAndChangingBackLeavesNoEdit) {
  const OrgDefaults saved{WhoCanOpen::everyone, std::nullopt, 90};
  OrgDefaults picked = saved;
  // The record is compared as a whole, so one changed field makes an edit of all of it, and
  // clearing that field again leaves none.
  picked.deviceLimitGB = 100;
  EXPECT_EQ(editOf(picked, saved), picked);
  picked.deviceLimitGB.reset();
  EXPECT_EQ(editOf(picked, saved), std::nullopt);

  const LinkPolicy policy{true, LinkAudience::anyone, 30, false, false};
  LinkPolicy edited = policy;
  edited.audience = LinkAudience::team;
  EXPECT_TRUE(editOf(edited, policy));
  edited.audience = LinkAudience::anyone;
  EXPECT_EQ(editOf(edited, policy), std::nullopt);
}

TEST_F(OrgRules, TheSharingSummaryAndMenusFollowThePolicy) {
  // The policy's last two values are requirePassword, then downloads: in the 14-day row, false and
  // true give no password part and "Download on". With external links off, the audience and the
  // password no longer show, but the day label still reads "30 days", because maxDaysLabel looks
  // at the number alone.
  const struct {
    LinkPolicy policy;
    const char *summary, *audience, *days;
  } cases[] = {
      {{false, LinkAudience::anyone, 30, true, true}, "External links: off \u00B7 Links open only for the team",
       "Only people on the team", "30 days"},
      {{true, LinkAudience::anyone, 30, false, false},
       "External links: allowed \u00B7 View only \u00B7 Expire in 30 days or less", "Anyone with the link", "30 days"},
      {{true, LinkAudience::team, std::nullopt, true, true},
       "External links: allowed \u00B7 Download on \u00B7 No expiry limit \u00B7 Password required",
       "Only people on the team", "No limit"},
      // A length the menu does not offer still reads as itself.
      {{true, LinkAudience::anyone, 14, false, true},
       "External links: allowed \u00B7 Download on \u00B7 Expire in 14 days or less", "Anyone with the link",
       "14 days"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sharingSummary(c.policy), c.summary);
    EXPECT_EQ(audienceLabel(c.policy), c.audience);
    EXPECT_EQ(maxDaysLabel(c.policy.maxDays), c.days);
  }
}

// Ids count up from "0", so a row's id tells which event it came from.
std::vector<OrgEvent> events(size_t n, Clock::time_point at) {
  std::vector<OrgEvent> list;
  for (size_t i = 0; i < n; ++i) list.push_back({std::to_string(i), "Ines", "invited someone", at});
  return list;
}

TEST_F(OrgRules, TheActivityRowsSayWhatHappenedAndWhen) {
  const std::string caption =
      "Who invited whom, who changed a role or a drive\u2019s access, and every link made outside the team.";
  EXPECT_EQ(activityRows(std::nullopt, kNow),
            (std::vector<ActivityRow>{{"", "The activity log arrives in a later version.", caption, false}}));
  EXPECT_EQ(activityRows(std::vector<OrgEvent>{}, kNow),
            (std::vector<ActivityRow>{{"", "Nothing has happened yet.", caption, false}}));

  const auto one = activityRows(events(1, kNow - 2h), kNow);
  EXPECT_EQ(one, (std::vector<ActivityRow>{{"0", "Ines invited someone", "10:00 AM", false}}));

  const auto many = activityRows(events(150, kNow), kNow);
  // Stops the test on a wrong size, since the indexes below would read past a shorter list. Row 98
  // has a row after it and takes a divider, row 99 has none, and the id "99" shows that the first
  // 100 of the 150 events are the ones kept.
  ASSERT_EQ(many.size(), 100u);
  EXPECT_TRUE(many[98].divider);
  EXPECT_FALSE(many[99].divider);
  EXPECT_EQ(many[99].id, "99");

  // Counted from noon on Mar 7: 11 hours back is the same day and shows a time, 24 hours back is
  // Mar 6, and 72 hours back is Mar 4, which shows as a date.
  const struct {
    Clock::time_point at;
    const char* caption;
  } days[] = {{kNow - 11h, "1:00 AM"}, {kNow - 24h, "Yesterday"}, {kNow - 72h, "Mar 4"}};
  for (const auto& d : days) EXPECT_EQ(activityRows(events(1, d.at), kNow)[0].caption, d.caption);
}

TEST_F(OrgRules, TheOrganizationComparesFieldByField) {
  EXPECT_NE((OrgState{OrgState::Failed{"a"}}), (OrgState{OrgState::Failed{"b"}}));
  EXPECT_EQ((OrgState{OrgState::Loading{}}), OrgState{});
  OrgSettings a;
  a.name = "Tidewater";
  OrgSettings b = a;
  EXPECT_EQ((OrgState{OrgState::Loaded{a}}), (OrgState{OrgState::Loaded{b}}));
  // An absent log and an empty one must compare unequal, because activityRows writes a different
  // line for each.
  b.activity = std::vector<OrgEvent>{};
  EXPECT_NE((OrgState{OrgState::Loaded{a}}), (OrgState{OrgState::Loaded{b}}));

  const OrgDefaults automatic{WhoCanOpen::everyone, std::nullopt, std::nullopt};
  EXPECT_EQ(automatic, (OrgDefaults{WhoCanOpen::everyone, std::nullopt, std::nullopt}));
  // Zero is a value, not a missing one: storageLimitLabel writes "0 bytes" for it and "Automatic"
  // for none, so editOf has to see the two as different.
  EXPECT_NE(automatic, (OrgDefaults{WhoCanOpen::everyone, 0, std::nullopt}));
  EXPECT_NE(automatic, (OrgDefaults{WhoCanOpen::everyone, std::nullopt, 0}));
}

}  // namespace
}  // namespace pelk::app::views
