/*
 * Checks the exact wording of the audience, summary, who and activity lines in several time zones
 * and locales. Each test runs once for every Place: SetUp switches the process to that zone and
 * locale, the body builds its instants with local, and the expected text is the same in every run.
 * Since the zone is process-wide state, times have to be built inside the test body, after SetUp.
 */
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>

#include "app/models/link_day_format.h"
#include "app/views/share/model/link_draft.h"
#include "app/models/share_link.h"

namespace pelk::app::views {
namespace {

// The lines are English and in the process's time zone whatever the person's language: each case
// runs in a zone with a clock change in March and under a German locale too.
struct Place {
  const char* tz;
  const char* lang;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in Place's namespace;
// without it a failing case would print the raw bytes of two pointers.
void PrintTo(const Place& p, std::ostream* os) { *os << p.tz << " " << p.lang; }

class LinkLines : public ::testing::TestWithParam<Place> {
 protected:
  void SetUp() override {
    // The C library and ICU each keep their own zone, so both are set; otherwise an instant could
    // be built in one zone and worded in another. tzset makes the C library take up the new TZ.
    setenv("TZ", GetParam().tz, 1);
    tzset();
    // adoptDefault takes ownership of the created zone, so it is not deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(GetParam().tz));
    setenv("LANG", GetParam().lang, 1);
    // LC_ALL outranks LANG and the other locale variables, so a value inherited from the shell
    // can't override the case.
    setenv("LC_ALL", GetParam().lang, 1);
    std::setlocale(LC_ALL, "");  // the locale may be missing; the lines must not care either way
  }
  void TearDown() override {
    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
  }

  // A local wall-clock time in the case's zone (the C library reads the same zone from TZ).
  static int64_t local(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so March 2027 is 127 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A negative value lets mktime work out whether daylight time applies on that date; 0 would
    // shift a summer time by an hour.
    t.tm_isdst = -1;
    // mktime gives seconds, while the lines take milliseconds.
    return static_cast<int64_t>(std::mktime(&t)) * 1000;
  }
};

TEST_P(LinkLines, AudienceLine) {
  const struct {
    bool invited, password;
    const char* line;
  } cases[] = {{false, false, "Anyone with the link"},
               {false, true, "Anyone with the link and the password"},
               {true, false, "Only people you invite"},
               {true, true, "Only people you invite and the password"}};
  for (const auto& c : cases) {
    LinkDraft d;
    d.invited = c.invited;
    d.password = c.password;
    EXPECT_EQ(audienceLine(d), c.line);
  }
}

TEST_P(LinkLines, SummaryLine) {
  // In Los Angeles the clocks go forward on Mar 14 2027, so 168 flat hours from 23:30 on Mar 7
  // would land at 00:30 on Mar 15. The expected Mar 14 therefore needs calendar days added in the
  // local zone. A month is 30 days, not a calendar month: Mar 7 gives Apr 6, and Feb 10 2028 gives
  // Mar 11 because that February has 29 days.
  const int64_t march7 = local(2027, 3, 7, 10, 0);
  auto draft = [](LinkExpiry e, bool hide) {
    LinkDraft d;
    d.expiry = e;
    d.hideDownload = hide;
    return d;
  };
  // From a count of 2 the last part reads "These versions" even when a version is given, and a
  // hidden download leaves the count out.
  const struct {
    const char* name;
    LinkDraft draft;
    std::optional<std::string> version;
    int64_t count;
    int64_t now;
    const char* line;
  } cases[] = {
      {"fresh", LinkDraft{}, std::nullopt, 1, march7, "Can download. Until Mar 14. As it is now"},
      // Late on the evening before the clocks go forward a week still ends on the 14th.
      {"over the clock change", LinkDraft{}, std::nullopt, 1, local(2027, 3, 7, 23, 30),
       "Can download. Until Mar 14. As it is now"},
      {"a day", draft(LinkExpiry::day, false), std::nullopt, 1, march7, "Can download. Until Mar 8. As it is now"},
      {"a month into April", draft(LinkExpiry::month, false), std::nullopt, 1, march7,
       "Can download. Until Apr 6. As it is now"},
      {"a month over a leap day", draft(LinkExpiry::month, false), std::nullopt, 1, local(2028, 2, 10, 9, 0),
       "Can download. Until Mar 11. As it is now"},
      {"never", draft(LinkExpiry::never, false), std::nullopt, 1, march7, "Can download. No end date. As it is now"},
      {"one version", LinkDraft{}, "Cut 2", 1, march7, "Can download. Until Mar 14. This version, Cut 2"},
      {"several", LinkDraft{}, "Cut 2", 3, march7, "Can download all 3. Until Mar 14. These versions"},
      {"many, no grouping", draft(LinkExpiry::never, false), std::nullopt, 1234, march7,
       "Can download all 1234. No end date. These versions"},
      {"hidden, one", draft(LinkExpiry::week, true), std::nullopt, 1, march7,
       "Can watch, no download button. Until Mar 14. As it is now"},
      {"hidden, several", draft(LinkExpiry::never, true), std::nullopt, 2, march7,
       "Can watch, no download button. No end date. These versions"},
  };
  for (const auto& c : cases) EXPECT_EQ(summaryLine(c.draft, c.version, c.count, c.now), c.line) << c.name;
}

TEST_P(LinkLines, WhoLine) {
  const int64_t mar5 = local(2027, 3, 5, 12, 0);
  const int64_t apr2 = local(2027, 4, 2, 12, 0);
  const int64_t fourTen = local(2027, 3, 30, 16, 10);
  const LinkPerson ana{"ana@studio.example", "Ana", true};
  const LinkPerson nameless{"zed@else.example", std::nullopt, false};
  auto link = [](LinkLife life, std::vector<LinkPerson> people, std::optional<std::string> version,
                 std::optional<int64_t> ends, std::optional<int64_t> asOf) {
    ShareLink l;
    l.life = life;
    l.people = std::move(people);
    l.version = std::move(version);
    l.ends = ends;
    l.asOf = asOf;
    return l;
  };
  // People are counted as listed, so Ana twice and one other make 3 people. A link turned off or
  // removed says so in place of its end date, even when ends is set, and an expired link with no
  // end adds nothing.
  const struct {
    const char* name;
    ShareLink link;
    const char* line;
  } cases[] = {
      {"anyone, nothing else", link(LinkLife::live, {}, {}, {}, {}), "Anyone with the link"},
      {"expired", link(LinkLife::expired, {}, {}, mar5, {}), "Anyone with the link, ended Mar 5"},
      {"everything", link(LinkLife::live, {ana, nameless, ana}, "Cut 2", apr2, fourTen),
       "3 people, Cut 2, as of 4:10 PM, until Apr 2"},
      {"one named", link(LinkLife::live, {ana}, {}, apr2, {}), "Ana, until Apr 2"},
      {"one without a name", link(LinkLife::live, {nameless}, {}, {}, {}), "zed@else.example"},
      {"turned off hides the date", link(LinkLife::turnedOff, {}, {}, apr2, {}), "Anyone with the link, turned off"},
      {"removed", link(LinkLife::removed, {ana}, "Cut 1", mar5, {}), "Ana, Cut 1, the file was deleted"},
      {"expired without an end", link(LinkLife::expired, {}, {}, {}, {}), "Anyone with the link"},
  };
  for (const auto& c : cases) EXPECT_EQ(whoLine(c.link), c.line) << c.name;
}

TEST_P(LinkLines, ActivityLine) {
  const int64_t now = local(2027, 3, 10, 15, 0);
  auto link = [](LinkLife life, int64_t opens, int64_t downloads, std::optional<int64_t> last) {
    ShareLink l;
    l.life = life;
    l.opens = opens;
    l.downloads = downloads;
    l.lastOpened = last;
    return l;
  };
  // With zero opens the downloads and the last opening are ignored, though 3 and a time are given.
  // The day words go by the calendar: 20:00 on Mar 9 is only 19 hours before now, yet it reads
  // Yesterday.
  const struct {
    const char* name;
    ShareLink link;
    const char* line;
  } cases[] = {
      {"live, never opened", link(LinkLife::live, 0, 3, now), "Not opened yet"},
      {"expired, never opened", link(LinkLife::expired, 0, 3, now), "Never opened"},
      {"off, never opened", link(LinkLife::turnedOff, 0, 0, {}), "Never opened"},
      {"one", link(LinkLife::live, 1, 0, {}), "1 open"},
      {"one each", link(LinkLife::live, 1, 1, {}), "1 open, 1 download"},
      {"two each", link(LinkLife::expired, 2, 2, {}), "2 opens, 2 downloads"},
      {"yesterday", link(LinkLife::live, 4, 1, local(2027, 3, 9, 20, 0)), "4 opens, 1 download, last opened Yesterday"},
      {"today", link(LinkLife::live, 2, 0, local(2027, 3, 10, 9, 41)), "2 opens, last opened 9:41 AM"},
      {"earlier", link(LinkLife::live, 12345, 0, local(2027, 3, 4, 9, 41)), "12345 opens, last opened Mar 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(activityLine(c.link, now), c.line) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Places, LinkLines,
                         ::testing::Values(Place{"UTC", "C.UTF-8"}, Place{"America/Los_Angeles", "de_DE.UTF-8"},
                                           Place{"Asia/Tokyo", "de_DE.UTF-8"}, Place{"Europe/Berlin", "de_DE.UTF-8"}),
                         [](const ::testing::TestParamInfo<Place>& info) {
                           // Parameter names may hold only letters, digits and underscores, so
                           // America/Los_Angeles becomes America_Los_Angeles.
                           std::string name = info.param.tz;
                           for (char& c : name)
                             if (c == '/') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace pelk::app::views
