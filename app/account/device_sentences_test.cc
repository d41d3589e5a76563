// Every sentence of the device lists word for word, and the activity line around its two-minute
// edge with the relative words ICU gives for en_US.
#include "app/account/device_sentences.h"

#include <gtest/gtest.h>

namespace pelk::app::account::DeviceSentences {
namespace {

using ControlPlane::DeviceCallKind;

// Whole sentences are compared, so a changed space, comma or apostrophe fails the test just as a
// wrong word does.
TEST(DeviceSentences, EveryLineVerbatim) {
  struct Case {
    std::string made;
    std::string expected;
  };
  // Both are optionals of the same type: ann stands for a known owner, and none, left empty, for
  // an unknown one.
  const std::optional<std::string> ann = std::string("Ann"), none;
  // The rows cover each choice a sentence makes. Counts of 0, 1 and 2 show that only 1 is
  // singular, and 1234 shows that digits are not grouped. The row with both flags set shows that
  // this device wins over an earlier install. Where signOutOutcomeLine returns nothing, value_or
  // puts in "(nothing)", a text no sentence produces, so the absence can be compared like any
  // other row.
  const std::vector<Case> cases = {
      {removeTitle("Desk", true, true), "Remove this device?"},
      {removeTitle("Desk", false, true), "Remove the earlier install?"},
      {removeTitle("Desk", false, false), "Remove Desk?"},
      {deviceActionVerb(DeviceCallKind::signOut(), "Desk", true), "sign this device out"},
      {deviceActionVerb(DeviceCallKind::signOut(), "Desk", false), "sign Desk out"},
      {deviceActionVerb(DeviceCallKind::revokeEverywhere(), "Desk", true), "remove this device"},
      {deviceActionVerb(DeviceCallKind::revokeEverywhere(), "Desk", false), "remove Desk"},
      {deviceActionVerb(DeviceCallKind::removeFromOrg("o"), "Desk", true), "remove Desk from this organization"},
      {signOutCostLine("Desk", 1),
       "Ends the 1 sign-in open on Desk; it can sign back in any time with no code, and nothing on it is deleted."},
      {signOutCostLine("Desk", 0),
       "Ends the 0 sign-ins open on Desk; it can sign back in any time with no code, and nothing on it is deleted."},
      {signOutCostLine("Desk", 2),
       "Ends the 2 sign-ins open on Desk; it can sign back in any time with no code, and nothing on it is deleted."},
      {signOutCostLine("Desk", 1234),
       "Ends the 1234 sign-ins open on Desk; it can sign back in any time with no code, and nothing on it is deleted."},
      {orgSignOutCostLine("Desk", ann, 1),
       "Ends the 1 sign-in open on Ann's Desk in this organization; Ann can sign back in any time with no code."},
      {orgSignOutCostLine("Desk", none, 3),
       "Ends the 3 sign-ins open on Desk in this organization; its owner can sign back in any time with no code."},
      {orgRemoveLine("Desk", ann),
       "Ann's Desk loses access to this organization's files now. To use it here again, Ann signs in on it and it "
       "has to be approved with its 6-character code."},
      {orgRemoveLine("Desk", none),
       "Desk loses access to this organization's files now. To use it here again, its owner signs in on it and it "
       "has to be approved with its 6-character code."},
      {removeFromOneOrgLine("Desk", "Acme", 1),
       "Desk loses access to Acme only, and keeps its access to the other 1 organization it is in. To use it in Acme "
       "again, it has to be approved there with its 6-character code."},
      {removeFromOneOrgLine("Desk", "Acme", 2),
       "Desk loses access to Acme only, and keeps its access to the other 2 organizations it is in. To use it in Acme "
       "again, it has to be approved there with its 6-character code."},
      {signOutOutcomeLine("Desk", 0, true).value_or("(nothing)"), "Desk was already signed out."},
      {signOutOutcomeLine("Desk", 0, false).value_or("(nothing)"),
       "Nothing was signed out: Desk has no sign-in in this organization."},
      {signOutOutcomeLine("Desk", 2, true).value_or("(nothing)"), "(nothing)"},
      {signOutOutcomeLine("Desk", 1, false).value_or("(nothing)"), "(nothing)"},
      {couldNotLoadLine("Your devices", true), "Your devices could not be loaded because your sign-in on this device ended."},
      {couldNotLoadLine("Your devices", false), "Your devices could not be loaded. Check this device's connection."},
      {teamDevicesTitle(std::string("Acme")), "Team devices in Acme"},
      {teamDevicesTitle(std::nullopt), "Team devices"},
  };
  // An expectation and not an assertion, so one run lists every sentence that differs.
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
}

// Checks the limit from both sides, with and without live sessions, and then the choice of the
// unit.
TEST(DeviceSentences, ActivityLineAroundTheTwoMinuteEdge) {
  // A fixed instant, so the results do not depend on when the test runs.
  const ControlPlane::Date now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 17) + std::chrono::hours(9);
  // Takes seconds before now; a negative number gives a time in the future.
  auto ago = [&](int s) { return std::optional<ControlPlane::Date>(now - std::chrono::seconds(s)); };
  struct Case {
    std::optional<ControlPlane::Date> last;
    bool live;
    bool mine;
    const char* line;
  };
  // The first two rows show that this device is active whatever its time and sessions say. At 119
  // seconds the relative words are still absent and at 120 they appear. The row at -30 is a time
  // ahead of now, which counts as recent. At 179 the answer is still 2 minutes, because units are
  // cut off and not rounded, and likewise 3599 stays at 59 minutes while 3600 becomes 1 hour.
  const std::vector<Case> cases = {
      {std::nullopt, false, true, "active now"},
      {ago(7200), false, true, "active now"},
      {std::nullopt, true, false, "not active yet"},
      {std::nullopt, false, false, "signed out"},
      {ago(119), true, false, "active now"},
      {ago(120), true, false, "last active 2 minutes ago"},
      {ago(121), true, false, "last active 2 minutes ago"},
      {ago(119), false, false, "signed out"},
      {ago(120), false, false, "signed out \u00b7 last active 2 minutes ago"},
      {ago(121), false, false, "signed out \u00b7 last active 2 minutes ago"},
      {ago(60), false, false, "signed out"},
      {ago(-30), true, false, "active now"},
      {ago(179), true, false, "last active 2 minutes ago"},
      {ago(3599), true, false, "last active 59 minutes ago"},
      {ago(7200), true, false, "last active 2 hours ago"},
      {ago(3600), false, false, "signed out \u00b7 last active 1 hour ago"},
  };
  for (const Case& c : cases) {
    // The made line is a std::string, so the comparison with the char pointer goes by content and
    // not by address. On a mismatch the row is named by its age in whole seconds, or "none", and
    // its live flag, since the rows have no names of their own.
    EXPECT_EQ(activityLine(c.last, c.live, c.mine, now), c.line)
        << (c.last ? std::to_string((now - *c.last) / std::chrono::seconds(1)) : "none") << " s, live " << c.live;
  }
}

}  // namespace
}  // namespace pelk::app::account::DeviceSentences
