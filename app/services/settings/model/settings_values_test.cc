// The settings pages' shared values: raw names read back exactly, the gateway's words for who can
// open a drive, the order of access levels, the scope captions, the figure lines and the
// notification switches as the defaults hold them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unicode/locid.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "app/services/settings/model/disk_choice.h"
#include "app/services/settings/model/drive_access.h"
#include "app/services/settings/model/notification_kind.h"
#include "app/services/settings/model/settings_lines.h"
#include "app/services/settings/model/settings_scope.h"
#include "app/services/settings/model/who_can_open.h"
#include "platform/desktop/defaults.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

TEST(SettingsValues, ScopeCaptions) {
  const struct {
    SettingsScope scope;
    std::string caption;
  } cases[] = {
      {ScopeDrive{"Studio"}, "Shared settings: changes apply to everyone on Studio"},
      {ScopeTeam{"Acme"}, "Applies to everyone in Acme."},
      {ScopeThisDevice{}, "These settings apply to this device only. Your team never sees them."},
      {ScopeThisDeviceBrief{}, "Only this device"},
      {ScopeAccount{}, "Applies to you, in every organization."},
  };
  for (const auto& c : cases) EXPECT_EQ(scopeCaption(c.scope), c.caption);
}

// "everyone" is a raw name but not a gateway word, so it must give none here; this keeps the two
// vocabularies apart.
TEST(SettingsValues, WhoCanOpenFromTheGatewaysWordOnlyExactly) {
  const struct {
    std::optional<std::string_view> wire;
    std::optional<WhoCanOpen> who;
  } cases[] = {
      {"team", WhoCanOpen::everyone}, {"added", WhoCanOpen::onlyAdded}, {"Team", std::nullopt},
      {"TEAM", std::nullopt},         {"everyone", std::nullopt},       {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  // The fallback text only labels the failure message of the case without a word; the reader
  // itself is given the empty optional.
  for (const auto& c : cases) EXPECT_EQ(whoCanOpenFromWire(c.wire), c.who) << c.wire.value_or("(none)");
}

// Writes each value with rawValue() and reads it back, so a name changed on one side only fails
// here.
TEST(SettingsValues, RawNamesReadBackExactly) {
  for (DriveAccess a : {DriveAccess::manage, DriveAccess::edit, DriveAccess::view}) {
    EXPECT_EQ(driveAccessFromRaw(rawValue(a)), a);
  }
  for (WhoCanOpen w : {WhoCanOpen::everyone, WhoCanOpen::onlyAdded}) EXPECT_EQ(whoCanOpenFromRaw(rawValue(w)), w);
  for (NotificationKind k : {NotificationKind::deviceWantsToJoin, NotificationKind::saveLanded,
                             NotificationKind::lowOnRoom, NotificationKind::updateReady}) {
    EXPECT_EQ(notificationKindFromRaw(rawValue(k)), k);
  }
  // The gateway's words are not raw names, and no reader folds case.
  for (std::string_view other :
       {"Manage", "EDIT", "team", "added", "OnlyAdded", "savelanded", "notify.saveLanded", ""}) {
    // Every text goes to all three readers, so a name that is right but for its case, a gateway
    // word or a defaults key with its prefix is refused by each of them.
    EXPECT_EQ(driveAccessFromRaw(other), std::nullopt) << other;
    EXPECT_EQ(whoCanOpenFromRaw(other), std::nullopt) << other;
    EXPECT_EQ(notificationKindFromRaw(other), std::nullopt) << other;
  }
}

// The input starts out of order, so the sort has work to do, and compareAccess() is checked for
// the same order in all three outcomes: below, above and equal.
TEST(SettingsValues, AccessLevelsSortFromViewToManage) {
  std::vector<DriveAccess> levels = {DriveAccess::manage, DriveAccess::view, DriveAccess::edit};
  std::sort(levels.begin(), levels.end(), DriveAccessLess{});
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(levels, (std::vector<DriveAccess>{DriveAccess::view, DriveAccess::edit, DriveAccess::manage}));
  EXPECT_TRUE(compareAccess(DriveAccess::view, DriveAccess::edit) < 0);
  EXPECT_TRUE(compareAccess(DriveAccess::manage, DriveAccess::edit) > 0);
  EXPECT_TRUE(compareAccess(DriveAccess::edit, DriveAccess::edit) == 0);
}

// Units are decimal: 1,500,000,000 bytes read "1.5 GB", and 512 stays in bytes. The third case
// holds a limit of 0, which must still print, unlike the missing limit of the first.
TEST(SettingsValues, StorageUsageLine) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const struct {
    uint64_t used;
    std::optional<uint64_t> limit;
    uint64_t free;
    std::string line;
  } cases[] = {
      {1'500'000'000, std::nullopt, 2'000'000'000'000, "1.5 GB used \u00B7 2 TB free"},
      {1'500'000'000, 20'000'000'000, 512, "1.5 GB used \u00B7 20 GB limit \u00B7 512 bytes free"},
      {0, 0, 0, "0 bytes used \u00B7 0 bytes limit \u00B7 0 bytes free"},
      // Past the largest signed number the formatter shows that number, not a wrapped negative one.
      {kMax, kMax, uint64_t(std::numeric_limits<int64_t>::max()),
       "9.22 EB used \u00B7 9.22 EB limit \u00B7 9.22 EB free"},
  };
  for (const auto& c : cases) EXPECT_EQ(storageUsageLine(c.used, c.limit, c.free), c.line);
}

// Only a stored boolean false turns a kind off. The text "false" and the number 0 look like false
// but have another type, so those kinds stay on, as does one with nothing stored.
TEST(SettingsValues, NotificationIsOnUnlessAFalseBoolIsStored) {
  pelk::testing::TempDir dir;
  desktop::Defaults defaults(dir.join("defaults.json"));
  // These writes are asserted because a missing key also reads as on: had one failed, the text and
  // number cases would pass without testing anything.
  ASSERT_TRUE(defaults.set("notify.lowOnRoom", std::string("false")));
  ASSERT_TRUE(defaults.set("notify.updateReady", int64_t{0}));
  ASSERT_TRUE(defaults.set("notify.saveLanded", false));
  ASSERT_TRUE(defaults.set("deviceWantsToJoin", false));  // not the kind's key
  const struct {
    NotificationKind kind;
    bool on;
  } cases[] = {
      {NotificationKind::deviceWantsToJoin, true},  // missing
      {NotificationKind::lowOnRoom, true},          // a text
      {NotificationKind::updateReady, true},        // a number
      {NotificationKind::saveLanded, false},
  };
  for (const auto& c : cases) EXPECT_EQ(notificationIsOn(c.kind, defaults), c.on) << rawValue(c.kind);
  // Pins the key's form, the prefix "notify." before the raw name, which the literal keys stored
  // above rely on.
  EXPECT_EQ(notifyDefaultsKey(NotificationKind::saveLanded), "notify.saveLanded");
}

// The time must come out in English with AM or PM under either locale. The time zone is fixed
// first, so the expected hour does not depend on the machine.
TEST(SettingsValues, OfflineSinceLineInEnglishWhateverTheLanguage) {
  const char* oldTz = getenv("TZ");
  // Copied now, because the setenv below may invalidate the pointer getenv returned.
  const std::string keptTz = oldTz ? oldTz : "";
  setenv("TZ", "Europe/Berlin", 1);
  // Makes the C library take up the new TZ at once.
  tzset();
  // Berlin is one hour ahead of UTC on this date, so the instant is 13:05 UTC, 14:05 local, and
  // prints as "2:05 PM". The product needs 64 bits, hence the cast before multiplying seconds into
  // milliseconds.
  const int64_t at = int64_t{1772456700} * 1000;  // 2026-03-02 14:05 in Berlin
  // The ICU default locale is shared by the whole process, so it is kept here and put back after
  // the loop.
  const icu::Locale kept = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  // A German person's default would write "14:05" with no AM or PM.
  for (const char* lang : {"en_US", "de_DE"}) {
    setenv("LANG", (std::string(lang) + ".UTF-8").c_str(), 1);
    icu::Locale::setDefault(icu::Locale(lang), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(offlineSinceLine(at), "Offline. Last updated 2:05 PM") << lang;
    EXPECT_EQ(offlineSinceLine(std::nullopt), "Offline. Nothing loaded yet.") << lang;
  }
  icu::Locale::setDefault(kept, status);
  // A TZ that was not set before is removed rather than set to a text, which would be a different
  // setting for later tests.
  if (oldTz) {
    setenv("TZ", keptTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Equality must cover the path: two disks alike in name and figures are still different places.
// Both another path and no path at all make the copy unequal.
TEST(SettingsValues, DiskChoicesDifferingOnlyInPathAreUnequal) {
  const DiskChoice a{"Archive", 10, false, true, 100, std::string("/media/a")};
  DiskChoice b = a;
  EXPECT_EQ(a, b);
  b.path = "/media/b";
  EXPECT_NE(a, b);
  b.path = std::nullopt;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace pelk::app::views
