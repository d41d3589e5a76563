/*
 * Checks the reminder's calendar work, its stored JSON and the two-digit time fields, mostly with
 * tables whose cases name themselves on failure. Tests that read the local calendar use a fixture
 * that sets TZ for the whole process and puts the old value back afterwards. Expected moments are
 * computed in UTC, so a table can be built before its cases choose their zones. The jumping zone
 * is level with UTC in winter and an hour ahead in summer, so a shift shows directly in the
 * expected hour.
 */
#include "app/updates/update_reminder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace pelk::app::updates {
namespace {

// Jumps from 20:00 to 21:00 on the second Sunday of March (14 March 2027) and back from 02:00 to
// 01:00 on the first Sunday of November (7 November 2027).
constexpr const char* kJumpingZone = "XST0XDT,M3.2.0/20,M11.1.0/2";

class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied, because the pointer from getenv may not outlive a later setenv. An unset TZ leaves
    // saved_ without a value, and TearDown then unsets it again.
    if (const char* old = std::getenv("TZ")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void zone(const char* tz) {
    setenv("TZ", tz, 1);
    // The C library keeps the zone it last read, and localtime_r need not look at TZ again by
    // itself.
    tzset();
  }
  static int64_t utc(int y, int mo, int d, int h, int mi, int s = 0) {
    tm parts{};
    // tm counts years from 1900 and months from 0, so January 2027 is 127 and 0.
    parts.tm_year = y - 1900;
    parts.tm_mon = mo - 1;
    parts.tm_mday = d;
    parts.tm_hour = h;
    parts.tm_min = mi;
    parts.tm_sec = s;
    // timegm reads the parts as UTC whatever TZ says; mktime would move the expected moments with
    // the zone under test.
    return int64_t{timegm(&parts)} * 1000;
  }

 private:
  std::optional<std::string> saved_;
};

using Kind = UpdateReminder::Option::Kind;

TEST_F(ZoneTest, PresetsFollowTheEveningAndTheCalendar) {
  struct Case {
    const char* name;
    const char* tz;
    int64_t now;
    std::vector<UpdateReminder::Option> want;
  };
  // The order of the wanted options counts, since vectors compare element by element. On 14 March
  // 22:30 UTC is already 23:30 local time, so tonight has gone, and 09:00 on the 15th is 08:00
  // UTC. From the night before, 09:00 on the 14th still lies ahead of the jump and stays 09:00
  // UTC.
  const Case cases[] = {
      {"a second before eight", "UTC0", utc(2027, 1, 10, 19, 59, 59),
       {{Kind::hour, "In 1 hour", utc(2027, 1, 10, 20, 59, 59)},
        {Kind::tonight, "Tonight", utc(2027, 1, 10, 20, 0)},
        {Kind::tomorrow, "Tomorrow morning", utc(2027, 1, 11, 9, 0)}}},
      {"eight itself has no tonight", "UTC0", utc(2027, 1, 10, 20, 0, 0),
       {{Kind::hour, "In 1 hour", utc(2027, 1, 10, 21, 0)},
        {Kind::tomorrow, "Tomorrow morning", utc(2027, 1, 11, 9, 0)}}},
      {"the end of a month", "UTC0", utc(2027, 2, 28, 22, 0),
       {{Kind::hour, "In 1 hour", utc(2027, 2, 28, 23, 0)},
        {Kind::tomorrow, "Tomorrow morning", utc(2027, 3, 1, 9, 0)}}},
      // 20:00 does not exist that day: tonight is 21:00 summer time, the moment of the jump.
      {"the jump day at noon", kJumpingZone, utc(2027, 3, 14, 12, 0),
       {{Kind::hour, "In 1 hour", utc(2027, 3, 14, 13, 0)},
        {Kind::tonight, "Tonight", utc(2027, 3, 14, 20, 0)},
        {Kind::tomorrow, "Tomorrow morning", utc(2027, 3, 15, 8, 0)}}},
      // Just before midnight in summer time, tomorrow morning is nine hours and a half away.
      {"the evening after the jump", kJumpingZone, utc(2027, 3, 14, 22, 30),
       {{Kind::hour, "In 1 hour", utc(2027, 3, 14, 23, 30)},
        {Kind::tomorrow, "Tomorrow morning", utc(2027, 3, 15, 8, 0)}}},
      {"the night before the jump", kJumpingZone, utc(2027, 3, 13, 23, 30),
       {{Kind::hour, "In 1 hour", utc(2027, 3, 14, 0, 30)},
        {Kind::tomorrow, "Tomorrow morning", utc(2027, 3, 14, 9, 0)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before options(), which reads the zone in force when it is called.
    zone(c.tz);
    EXPECT_EQ(UpdateReminder::options(c.now), c.want);
  }
}

TEST_F(ZoneTest, AWallTimeTakesTheFirstOfTwoAndTheNextAfterAGap) {
  zone(kJumpingZone);
  EXPECT_EQ(localWallTime(2027, 3, 14, 20, 30), utc(2027, 3, 14, 20, 0));    // in the gap: the jump
  EXPECT_EQ(localWallTime(2027, 3, 14, 19, 59, 59), utc(2027, 3, 14, 19, 59, 59));
  // 01:30 comes first at an hour ahead of UTC, which is 00:30 UTC, and again an hour later in
  // standard time. 02:30 comes once, after the clocks have gone back.
  EXPECT_EQ(localWallTime(2027, 11, 7, 1, 30), utc(2027, 11, 7, 0, 30));     // twice: summer time's
  EXPECT_EQ(localWallTime(2027, 11, 7, 2, 30), utc(2027, 11, 7, 2, 30));
}

TEST(UpdateReminderTest, StoredReminderReadsOnlyItsOwnJson) {
  // The 250 ms become a quarter of a second in the stored number, which binary holds exactly, so
  // the same millisecond must come back.
  const UpdateReminder::Stored stored{"1.5", (k2001Seconds + 800000000) * 1000 + 250};
  EXPECT_EQ(UpdateReminder::Stored::load(stored.encoded()), stored);
  // A time of 0 is a real moment, the 2001 origin, and must not be taken for a missing one.
  EXPECT_EQ(UpdateReminder::Stored::load(std::string(R"({"version":"1.5","at":0})")),
            (UpdateReminder::Stored{"1.5", k2001Seconds * 1000}));
  // Some of these are valid JSON, such as the bare number and the list: the text must be an object
  // with a string version and a numeric time.
  const struct {
    const char* name;
    std::optional<std::string> text;
  } unreadable[] = {
      {"nothing stored", std::nullopt},
      {"a number as text", "812345678.5"},
      {"bad JSON", R"({"version":"1.5","at":)"},
      {"no time", R"({"version":"1.5"})"},
      {"a time as text", R"({"version":"1.5","at":"soon"})"},
      {"a version as a number", R"({"version":15,"at":1})"},
      {"a list", R"(["1.5", 1])"},
  };
  for (const auto& c : unreadable) EXPECT_EQ(UpdateReminder::Stored::load(c.text), std::nullopt) << c.name;
}

TEST_F(ZoneTest, APickGivesAMomentOnlyAfterNow) {
  using Day = UpdateReminder::Day;
  struct Case {
    const char* name;
    const char* tz;
    int64_t now;
    UpdatePick pick;
    std::optional<int64_t> want;
  };
  const int64_t ten = utc(2027, 1, 10, 10, 0);
  // The unreadable or out-of-range fields are tried on tomorrow, where a readable time would lie
  // ahead of now, so only the field itself can cause the none. 8:15 PM on the jump day falls in
  // the gap and becomes 21:00 summer time, 20:00 UTC.
  const Case cases[] = {
      {"the starting pick", "UTC0", ten, UpdatePick{}, utc(2027, 1, 11, 9, 0)},
      {"nine this morning has passed", "UTC0", ten, {Day::today, "9", "00", false}, std::nullopt},
      {"a time equal to now is not after it", "UTC0", ten, {Day::today, "10", "00", false}, std::nullopt},
      {"a minute later is", "UTC0", ten, {Day::today, "10", "01", false}, utc(2027, 1, 10, 10, 1)},
      {"12 AM is midnight, so tomorrow's", "UTC0", ten, {Day::tomorrow, "12", "00", false}, utc(2027, 1, 11, 0, 0)},
      {"12 AM today has passed", "UTC0", ten, {Day::today, "12", "00", false}, std::nullopt},
      {"12 PM is noon", "UTC0", ten, {Day::today, "12", "00", true}, utc(2027, 1, 10, 12, 0)},
      {"a leading plus reads", "UTC0", ten, {Day::today, "+3", "5", true}, utc(2027, 1, 10, 15, 5)},
      {"hour 0", "UTC0", ten, {Day::tomorrow, "0", "00", false}, std::nullopt},
      {"hour 13", "UTC0", ten, {Day::tomorrow, "13", "00", false}, std::nullopt},
      {"minute 60", "UTC0", ten, {Day::tomorrow, "9", "60", false}, std::nullopt},
      {"an empty hour", "UTC0", ten, {Day::tomorrow, "", "00", false}, std::nullopt},
      {"an empty minute", "UTC0", ten, {Day::tomorrow, "9", "", false}, std::nullopt},
      {"a letter", "UTC0", ten, {Day::tomorrow, "9a", "00", false}, std::nullopt},
      {"a sign alone", "UTC0", ten, {Day::tomorrow, "-", "00", false}, std::nullopt},
      {"8 PM on the jump day is the jump", kJumpingZone, utc(2027, 3, 14, 12, 0), {Day::today, "8", "15", true},
       utc(2027, 3, 14, 20, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zone(c.tz);
    EXPECT_EQ(c.pick.dateAfter(c.now), c.want);
  }
}

TEST(TimeDigitsTest, TypingKeepsTwoNumeralsAndTheArrowsWrap) {
  // The letter is dropped before the cut to two, so the 5 behind it still counts.
  EXPECT_EQ(TimeDigits::sanitise("7a5"), "75");
  EXPECT_EQ(TimeDigits::sanitise("759"), "75");
  // The literal is split because a hex escape takes every hex digit after it and would swallow the
  // 1. The limit counts characters, not bytes: three bytes stay here.
  EXPECT_EQ(TimeDigits::sanitise("\xD9\xA3" "1"), "\xD9\xA3" "1");  // an Arabic-Indic three counts as a numeral
  EXPECT_EQ(TimeDigits::sanitise(" :"), "");

  // An empty field counts as the lower bound before the step, so an hour going down passes from 1
  // to 12. 75 is not clamped first: 76 wrapped into 1..12 is 4, since 76 - 1 leaves 3 when divided
  // by 12.
  const struct {
    const char* name;
    const char* text;
    int by;
    int lower, upper;
    bool pad;
    const char* want;
  } steps[] = {
      {"up from 12", "12", 1, 1, 12, false, "1"},        {"down from 1", "1", -1, 1, 12, false, "12"},
      {"down from empty hour", "", -1, 1, 12, false, "12"}, {"up from 59", "59", 1, 0, 59, true, "00"},
      {"down from empty minute", "", -1, 0, 59, true, "59"}, {"up from 75", "75", 1, 1, 12, false, "4"},
  };
  for (const auto& s : steps) EXPECT_EQ(TimeDigits::step(s.text, s.by, s.lower, s.upper, s.pad), s.want) << s.name;

  EXPECT_EQ(TimeDigits::commit("7", 0, 59, true), "07");
  // Commit clamps where the arrows wrap, so the same 75 ends at 12 here and not at 4.
  EXPECT_EQ(TimeDigits::commit("75", 1, 12, false), "12");
  EXPECT_EQ(TimeDigits::commit("", 1, 12, false), "1");
  EXPECT_EQ(TimeDigits::commit("", 0, 59, true), "00");
}

}  // namespace
}  // namespace pelk::app::updates
