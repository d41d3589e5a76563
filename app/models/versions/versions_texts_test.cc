/*
 * Checks the version texts, the day sections and the model's derived values against exact English
 * strings. The fixture fixes the process's time zone and locale, wallClock makes instants in that
 * zone, and written() makes versions with just the fields a test needs. Most tests run a table of
 * cases and print the failing input beside the mismatch.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "app/design/labels/testing/wall_clock.h"
#include "app/models/versions/version_sections.h"
#include "app/models/versions/version_texts.h"
#include "app/models/versions/versions_model.h"

namespace pelk::app::views {
namespace {

using design::testing::wallClock;

// The expected strings hold only in this zone and locale: another zone could move an instant to a
// different day, and another locale could group 5000 differently.
class VersionsTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // ICU takes ownership of the zone passed to adoptDefault, so the test must not delete it.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
};

// Fields not passed here keep FileVersion's defaults. Tests that look only at the flags pass 0 for
// the time.
FileVersion written(uint64_t id, int64_t ms, uint8_t flags = 0) {
  FileVersion v;
  v.id = id;
  v.written = static_cast<uint64_t>(ms);
  v.flags = flags;
  return v;
}

TEST_F(VersionsTexts, CopyNamesPutTheStampBeforeTheLastExtension) {
  const int64_t at = wallClock(2024, 3, 3, 16, 5);
  const struct {
    const char* name;
    const char* copy;
  } cases[] = {
      {"clip.mov", "clip (Mar 3, 4.05 PM).mov"},
      {"archive.tar.gz", "archive.tar (Mar 3, 4.05 PM).gz"},
      {".hidden", ".hidden (Mar 3, 4.05 PM)"},
      {"Notes", "Notes (Mar 3, 4.05 PM)"},
      {"trailing.", "trailing. (Mar 3, 4.05 PM)"},
  };
  // The stamp uses a full stop between hour and minute, while the display text of the same instant
  // on the next line keeps the colon.
  for (const auto& c : cases) EXPECT_EQ(versionCopyName(c.name, at), c.copy) << c.name;
  EXPECT_EQ(versionStampText(at), "Mar 3, 4:05 PM");
}

TEST_F(VersionsTexts, TheDeviceOfAnActor) {
  const struct {
    const char* actor;
    std::optional<std::string> device;
  } cases[] = {
      {"Studio, 2024-03-03 16.05.00", "Studio"},
      {"Studio,2024-03-03", "Studio"},
      {"  Edit Bay 2 , 2024-03-03 16.05.00\n", "Edit Bay 2"},
      {"Smith, Jones", "Smith, Jones"},  // a comma without a date stays
      {"unknown", std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {", 2024-03-03 16.05.00", std::nullopt},
  };
  // The quotes around the actor make an empty or blank one visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(actorDevice(c.actor), c.device) << '"' << c.actor << '"';
}

TEST_F(VersionsTexts, DaySectionsFollowTheRunsOfDays) {
  const int64_t now = wallClock(2024, 3, 5, 9, 0);
  const std::vector<FileVersion> versions = {
      written(1, wallClock(2024, 3, 5, 0, 1)),    // just after midnight today
      written(2, wallClock(2024, 3, 4, 23, 59)),  // just before it
      written(3, wallClock(2024, 3, 4, 8, 0)),
      written(4, wallClock(2024, 3, 3, 12, 0)),
      written(5, wallClock(2024, 3, 4, 12, 0)),  // back to yesterday: a run of its own
      written(6, wallClock(2023, 12, 31, 23, 0)),
  };
  const auto sections = versionSections(versions, now);
  // Each section is reduced to its heading and version ids, so the comparison covers grouping and
  // order without depending on the other fields.
  std::vector<std::pair<std::string, std::vector<uint64_t>>> seen;
  for (const auto& s : sections) {
    std::vector<uint64_t> ids;
    for (const auto& v : s.versions) ids.push_back(v.id);
    seen.emplace_back(s.heading, ids);
  }
  // Versions 2 and 3 are neighbours on one day and share a section; 5 has the same day but comes
  // after 4, so "Yesterday" appears twice. Version 6 is from an earlier year and gets the year in
  // place of the weekday.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::vector<uint64_t>>>{{"Today", {1}},
                                                                              {"Yesterday", {2, 3}},
                                                                              {"Sunday, Mar 3", {4}},
                                                                              {"Yesterday", {5}},
                                                                              {"Dec 31, 2023", {6}}}));
  // An empty list gives no sections at all, not one empty section.
  EXPECT_TRUE(versionSections({}, now).empty());
  // Each version's own heading agrees with its section's.
  const std::vector<std::string> each = versionHeadings(versions, now);
  // Stops the test on a size mismatch, as the loop below indexes both lists by the same i.
  ASSERT_EQ(each.size(), versions.size());
  for (size_t i = 0; i < versions.size(); ++i) {
    EXPECT_EQ(each[i], versionHeading(static_cast<int64_t>(versions[i].written), now)) << i;
  }
  // Yesterday across a year's end, and a day of an earlier year that is not yesterday.
  const int64_t newYear = wallClock(2024, 1, 1, 0, 30);
  // Seen half an hour into 2024, Dec 31 is still the day before, and that wins over the rule for
  // earlier years.
  EXPECT_EQ(versionHeading(wallClock(2023, 12, 31, 22, 0), newYear), "Yesterday");
  EXPECT_EQ(versionHeading(wallClock(2023, 12, 30, 22, 0), newYear), "Dec 30, 2023");
}

TEST_F(VersionsTexts, RetentionInWholeDays) {
  const struct {
    uint64_t seconds;
    int64_t days;
    const char* text;
  } cases[] = {
      {0, 1, "1 day"},          {12 * 3600, 1, "1 day"},     {36 * 3600, 2, "2 days"},
      {30 * 86400, 30, "30 days"}, {86400 + 43199, 1, "1 day"}, {86400 + 43200, 2, "2 days"},
  };
  for (const auto& c : cases) {
    // The last two cases sit on either side of the rounding point: 129599 s is just under 1.5 days
    // and gives 1, while 129600 s is exactly 1.5 and gives 2.
    EXPECT_EQ(retentionDays(c.seconds), c.days) << c.seconds;
    EXPECT_EQ(daysText(retentionDays(c.seconds)), c.text) << c.seconds;
  }
}

TEST_F(VersionsTexts, TheSummaryLine) {
  VersionsModel m;
  m.subject.drive = "Studio";
  m.window = 30 * 86400;
  // The window is already set, yet the line stays at the drive's name because a new model's phase
  // is loading.
  EXPECT_EQ(m.summaryLine(), "Studio");  // loading
  m.phase.kind = VersionsPhase::loaded;
  const struct {
    size_t count;
    bool more;
    const char* line;
  } cases[] = {
      {1, false, "Studio \u00b7 1 version, kept 30 days"},
      {1, true, "Studio \u00b7 1 version, kept 30 days"},
      {3, false, "Studio \u00b7 3 versions, kept 30 days"},
      {5000, true, "Studio \u00b7 5,000+ versions, kept 30 days"},
      {5000, false, "Studio \u00b7 5,000 versions, kept 30 days"},
  };
  for (const auto& c : cases) {
    // The summary reads only how many versions there are, so default ones will do.
    m.versions.assign(c.count, FileVersion{});
    m.more = c.more;
    EXPECT_EQ(m.summaryLine(), c.line) << c.count;
  }
  // The 5,000 versions of the last case are still in the model; the phase alone hides them, and
  // its sentence does not enter the line.
  m.phase = {VersionsPhase::failed, "x"};
  EXPECT_EQ(m.summaryLine(), "Studio");
}

TEST_F(VersionsTexts, DetailAndKeptUntil) {
  const int64_t now = wallClock(2024, 3, 5, 9, 0);
  FileVersion v = written(1, now);
  v.size = 2'100'000;
  v.actor = "Studio, 2024-03-03 16.05.00";
  EXPECT_EQ(versionDetailText(v), "2.1 MB \u00b7 replaced by Studio");
  v.flags = 0x01;  // the current content names nobody
  EXPECT_EQ(versionDetailText(v), "2.1 MB");
  v.flags = 0;
  v.actor = "unknown";
  EXPECT_EQ(versionDetailText(v), "2.1 MB");
  v.size = UINT64_MAX;  // clamped, not wrapped into a negative
  EXPECT_EQ(versionDetailText(v).find('-'), std::string::npos) << versionDetailText(v);

  EXPECT_EQ(keptUntilText(v, now), "");  // expires 0: no date in 1970
  // wallClock gives milliseconds and expires holds seconds. The expiry is later on the same day as
  // now, so the text is a time.
  v.expires = static_cast<uint64_t>(wallClock(2024, 3, 5, 15, 7) / 1000);
  EXPECT_EQ(keptUntilText(v, now), "Kept until 3:07 PM");
  // This is 30 days after now, so the text changes to month and day.
  v.expires = static_cast<uint64_t>(wallClock(2024, 4, 4, 9, 0) / 1000);
  EXPECT_EQ(keptUntilText(v, now), "Kept until Apr 4");
}

TEST_F(VersionsTexts, CurrentAndEarlier) {
  VersionsModel m;
  // Two versions carry the current mark: current() takes the first, 2, and earlier() leaves out
  // both, so 9 appears in neither result.
  m.versions = {written(3, 0), written(2, 0, 0x01), written(1, 0), written(9, 0, 0x01)};
  // Ends the test here if there is no current version, since the next line dereferences the
  // result.
  ASSERT_TRUE(m.current());
  EXPECT_EQ(m.current()->id, 2u);
  ASSERT_EQ(m.earlier().size(), 2u);
  EXPECT_EQ(m.earlier()[0].id, 3u);
  EXPECT_EQ(m.earlier()[1].id, 1u);
  m.versions = {written(3, 0)};
  EXPECT_FALSE(m.current());
}

}  // namespace
}  // namespace pelk::app::views
