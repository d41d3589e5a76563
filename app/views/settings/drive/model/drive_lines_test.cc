// The General tab's lines: what a Guest was given, who renamed the drive, the colour line through
// each of its branches, and the tone of an outcome line.
#include <gtest/gtest.h>

#include "app/views/settings/drive/model/colour_outcome.h"
#include "app/views/settings/drive/model/drive_people_lines.h"
#include "app/services/settings/outcome_tone.h"
#include "app/services/settings/testing/fixed_zone.h"

namespace pelk::app::views {
namespace {

// The sentence about the sharer and the one about the level are independent: either can stand
// alone, both are joined by a space, and with neither the line is empty.
TEST(GuestLine, TheSharerAndTheLevelThatApply) {
  const struct {
    std::optional<std::string> sharedBy;
    std::optional<DriveAccess> access;
    const char* line;
  } cases[] = {
      {"W", DriveAccess::view, "W shared this drive with you. You have Can view."},
      {"W", std::nullopt, "W shared this drive with you."},
      {std::nullopt, DriveAccess::edit, "You have Can edit."},
      {std::nullopt, DriveAccess::manage, "You have Can manage."},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    DriveSettings d;
    d.sharedBy = c.sharedBy;
    d.myAccess = c.access;
    // The expected line doubles as the label of a failing case.
    EXPECT_EQ(guestLine(d), c.line) << c.line;
  }
}

TEST(RenamedByLine, WhoTheNameAndTheTimeOfDayInTheLocalZone) {
  // Fixes the local zone, so the result doesn't depend on the machine. New York is five hours
  // behind UTC in December: 14:05 becomes 9:05 AM and 23:59 becomes 6:59 PM.
  testing::FixedZone zone("America/New_York");
  const struct {
    const char* at;
    const char* line;
  } cases[] = {
      {"2026-12-29T14:05:00Z", "Bo renamed this to Raw cuts at 9:05 AM. Keep their name or use yours?"},
      {"2026-12-29T23:59:00Z", "Bo renamed this to Raw cuts at 6:59 PM. Keep their name or use yours?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(renamedByLine({"Bo", "Raw cuts", testing::utcMoment(c.at)}), c.line) << c.at;
}

TEST(ColourOutcome, EveryBranch) {
  using K = SettingsOutcome::Kind;
  // Expected when a pick was begun, the drive is no longer busy, and it still wears another
  // colour.
  const char* stopped = "forest wasn\u2019t applied: the change stopped before it finished. Pick it again to try again.";
  const struct {
    const char* name;
    std::string driveColour;
    std::string line;
    bool busy;
    const char* picked;  // none: nullptr
    // At 0 there is no outcome at all, even with a line on the drive and the busy flag set, as the
    // first case shows.
    int64_t accepted;
    bool begun;
    // The kind isn't given to the function; it has to come out of the drive's line, the busy flag
    // and the picks. "Could not set the icon." gives Failed even while busy, and a line ending in
    // an ellipsis gives Started even when not busy.
    std::optional<SettingsOutcome> outcome;
    // The pick stays visible while an outcome is absent, Started or Done. In the Failed cases the
    // drive's own colour, pine, returns.
    const char* shown;
  } cases[] = {
      {"nothing picked on the page yet", "pine", "Could not set the colour.", true, "forest", 0, true, std::nullopt,
       "forest"},
      {"the drive's note that could not", "pine", "Could not set the icon.", true, "forest", 1, false,
       SettingsOutcome(K::Failed, "Could not set the icon."), "pine"},
      {"the drive's note that did not", "pine", "The icon did not change.", false, "forest", 1, false,
       SettingsOutcome(K::Failed, "The icon did not change."), "pine"},
      {"the drive's note under way", "pine", "Setting the icon\u2026", false, "forest", 1, false,
       SettingsOutcome(K::Started, "Setting the icon\u2026"), "forest"},
      {"the drive's note of success", "forest", "Showing forest on Footage.", false, "forest", 1, true,
       SettingsOutcome(K::Done, "Showing forest on Footage."), "forest"},
      {"busy applying", "pine", "", true, "forest", 1, true, SettingsOutcome(K::Started, "Applying forest\u2026"),
       "forest"},
      {"the drive wears the pick", "forest", "", false, "forest", 2, true,
       SettingsOutcome(K::Done, "Saved. Every device that mounts Footage shows forest in Files."), "forest"},
      {"no pick left: the drive's colour", "deep-sea", "", false, nullptr, 1, false,
       SettingsOutcome(K::Done, "Saved. Every device that mounts Footage shows deep sea in Files."), "deep-sea"},
      {"the wait is over without the drive changing", "pine", "", false, "forest", 1, true,
       SettingsOutcome(K::Failed, stopped), "pine"},
      {"still waiting", "pine", "", false, "forest", 1, false, SettingsOutcome(K::Started, "Applying forest\u2026"),
       "forest"},
      {"a shown name with its dash a space", "pine", "", false, "deep-sea", 1, false,
       SettingsOutcome(K::Started, "Applying deep sea\u2026"), "deep-sea"},
  };
  for (const auto& c : cases) {
    DriveSettings d;
    d.name = "Footage";
    d.colour = c.driveColour;
    d.colourLine = c.line;
    d.colourBusy = c.busy;
    ColourPicks picks;
    // A null leaves the pick unset, which is how the case without a pick falls back to the drive's
    // colour.
    if (c.picked) picks.picked = c.picked;
    picks.accepted = c.accepted;
    picks.begun = c.begun;
    // Outcome and shown colour are checked on the same inputs, so the line and the colour beside
    // it can't tell different stories.
    EXPECT_EQ(colourOutcome(d, picks), c.outcome) << c.name;
    EXPECT_EQ(shownColour(d, picks), c.shown) << c.name;
  }
}

TEST(OutcomeTone, SuccessQuietOrWarningByKind) {
  using K = SettingsOutcome::Kind;
  const std::pair<K, NoticeTone> cases[] = {
      {K::Done, NoticeTone::success},          {K::Started, NoticeTone::quiet}, {K::NotAvailableYet, NoticeTone::quiet},
      {K::Offline, NoticeTone::quiet},         {K::Failed, NoticeTone::warning}, {K::Conflict, NoticeTone::warning},
  };
  // The text "x" plays no part in the tone. The kind is printed as a number to tell a failing case
  // apart.
  for (const auto& [kind, tone] : cases) EXPECT_EQ(outcomeTone(SettingsOutcome(kind, "x")), tone) << int(kind);
}

}  // namespace
}  // namespace pelk::app::views
