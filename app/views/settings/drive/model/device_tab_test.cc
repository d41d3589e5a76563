// The On this device tab's rules: the custom-location switch and what turning it asks, the disks
// offered in order with the selected and missing tile, when a pick asks the service, the mount
// switches over a failed or kept answer, the kept line, and the clear button.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "app/views/settings/drive/model/device_tab.h"

namespace pelk::app::views {
namespace {

using mounting::Moment;
// Decimal, so that 8 * GB reads as "8 GB" in the clear button's help.
constexpr uint64_t GB = 1000000000;

// Only the name and the path differ between disks made here. The rules compare names, so the other
// values decide no result below.
DiskChoice disk(std::string name) { return DiskChoice{name, 10 * GB, false, true, std::nullopt, "/media/" + name}; }

// Footage on Home, the app's default disk, with Field SSD and Archive plugged in.
DriveSettings footage() {
  // No location is set, so the drive starts on Home with the custom switch off, nothing measured
  // and no move recorded. Each test changes just what it needs from there.
  DriveSettings d;
  d.id = "d-1";
  d.name = "Footage";
  d.appDefault = DiskChoice{"Home", 40 * GB, true, true, 100 * GB, std::string("/")};
  d.otherDisks = {disk("Field SSD"), disk("Archive")};
  d.used = 8 * GB;
  return d;
}

// Applies the change to a fresh footage() and returns the copy, so one case can't affect the next.
DriveSettings with(const std::function<void(DriveSettings&)>& change) {
  DriveSettings d = footage();
  change(d);
  return d;
}

// Keeps the order, so comparing the result checks both which disks are offered and where each one
// stands.
std::vector<std::string> names(const std::vector<DiskChoice>& disks) {
  std::vector<std::string> out;
  for (const DiskChoice& d : disks) out.push_back(d.name);
  return out;
}

TEST(DeviceTab, CustomLocationValue) {
  const DriveSettings onField = with([](DriveSettings& d) { d.location = disk("Field SSD"); });
  const struct {
    const char* name;
    DriveSettings drive;
    bool choosing;
    // Three states: none leaves the answer to `choosing` and the location, while true or false is
    // the person's own setting and decides alone.
    std::optional<bool> custom;
    bool on;
  } cases[] = {
      {"on the own disk", footage(), false, std::nullopt, false},
      {"opened to choose a disk", footage(), true, std::nullopt, true},
      {"on another disk", onField, false, std::nullopt, true},
      {"the person's off wins over choosing", footage(), true, false, false},
      {"the person's off wins over the location", onField, false, false, false},
      {"the person's on", footage(), false, true, true},
  };
  for (const auto& c : cases) {
    // A new local state for each case, holding only the switch; customOn reads nothing else from
    // it.
    DeviceTabLocal local;
    local.custom = c.custom;
    EXPECT_EQ(customOn(c.drive, c.choosing, local), c.on) << c.name;
  }
}

TEST(DeviceTab, TurningTheSwitch) {
  const DriveSettings onField = with([](DriveSettings& d) { d.location = disk("Field SSD"); });
  const struct {
    const char* name;
    DriveSettings drive;
    bool on;
    // The name of the disk setCustom returns, or none when the turn of the switch picks no disk.
    std::optional<std::string> picks;
  } cases[] = {
      {"on: the grid opens, nothing asked", footage(), true, std::nullopt},
      {"off without a location: nothing asked", footage(), false, std::nullopt},
      {"off on another disk: back to the app default", onField, false, std::string("Home")},
      {"on while on another disk: nothing asked", onField, true, std::nullopt},
  };
  for (const auto& c : cases) {
    DeviceTabLocal local;
    const std::optional<DiskChoice> picked = setCustom(c.drive, local, c.on);
    // Checked in all cases, since the switch is stored whether or not a disk is picked.
    EXPECT_EQ(local.custom, c.on) << c.name;
    EXPECT_EQ(picked ? std::optional<std::string>(picked->name) : std::nullopt, c.picks) << c.name;
  }
}

TEST(DeviceTab, PlacementForm) {
  // Both conditions are needed: the same drive gives false when moves aren't still to come, and so
  // does a drive that already has a location.
  EXPECT_TRUE(placementComingSoon(footage(), true));
  EXPECT_FALSE(placementComingSoon(footage(), false));
  // Already elsewhere: the choice form, so the files can still come back.
  EXPECT_FALSE(placementComingSoon(with([](DriveSettings& d) { d.location = disk("Archive"); }), true));
  EXPECT_EQ(comingSoonCaption(footage()), "Keeping Footage on another disk is coming soon. Its files stay on Home.");
  // Without a location the caption explains what the switch would do; with one, it names both the
  // disk in use and the app's default.
  EXPECT_EQ(customCaption(footage()),
            "On Home, this device\u2019s own disk. Turn this on to move Footage to another disk.");
  EXPECT_EQ(customCaption(with([](DriveSettings& d) { d.location = disk("Archive"); })),
            "Footage keeps its files on Archive, not Home.");
}

TEST(DeviceTab, DisksOfferedInOrder) {
  const struct {
    const char* name;
    DriveSettings drive;
    std::vector<std::string> disks;
  } cases[] = {
      {"the app default first, then the others", footage(), {"Home", "Field SSD", "Archive"}},
      {"a disk named like the app default is listed once, first",
       with([](DriveSettings& d) { d.otherDisks.insert(d.otherDisks.begin() + 1, disk("Home")); }),
       {"Home", "Field SSD", "Archive"}},
      {"an unplugged location last", with([](DriveSettings& d) {
         // Old USB isn't among the other disks, so its tile can come only from the location. The
         // missing flag doesn't matter to offeredDisks; it is set to match an unplugged disk.
         d.location = disk("Old USB");
         d.locationMissing = true;
       }),
       {"Home", "Field SSD", "Archive", "Old USB"}},
      {"a location among the others is not listed again",
       with([](DriveSettings& d) { d.location = disk("Archive"); }), {"Home", "Field SSD", "Archive"}},
      {"a location named like the app default", with([](DriveSettings& d) { d.location = disk("Home"); }),
       {"Home", "Field SSD", "Archive"}},
      {"no other disks", with([](DriveSettings& d) { d.otherDisks.clear(); }), {"Home"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(offeredDisks(c.drive)), c.disks) << c.name;
}

TEST(DeviceTab, SelectedMissingAndWhenAPickAsks) {
  const DriveSettings home = footage();
  const DriveSettings onField = with([](DriveSettings& d) { d.location = disk("Field SSD"); });
  // The same location as in onField with only the missing flag added, so any difference between
  // the two in the results comes from that flag.
  const DriveSettings fieldAway = with([](DriveSettings& d) {
    d.location = disk("Field SSD");
    d.locationMissing = true;
  });
  const struct {
    const char* name;
    DriveSettings drive;
    std::string tile;
    // Missing implies selected, as tileMissing requires both. Asking is false only for a tile that
    // is selected and whose disk is connected.
    bool selected, missing, asks;
  } cases[] = {
      {"the app default while on it", home, "Home", true, false, false},
      {"another disk while on the app default", home, "Archive", false, false, true},
      {"the location, connected", onField, "Field SSD", true, false, false},
      {"the app default while elsewhere", onField, "Home", false, false, true},
      {"the location away: asked again", fieldAway, "Field SSD", true, true, true},
      {"another disk while the location is away", fieldAway, "Archive", false, false, true},
  };
  for (const auto& c : cases) {
    // The tile is built anew and not taken from the drive. A "Home" made here has another path
    // than the app's default and still counts as the same disk, because only the name is compared.
    EXPECT_EQ(tileSelected(c.drive, disk(c.tile)), c.selected) << c.name;
    EXPECT_EQ(tileMissing(c.drive, disk(c.tile)), c.missing) << c.name;
    EXPECT_EQ(pickAsks(c.drive, disk(c.tile)), c.asks) << c.name;
  }
}

TEST(DeviceTab, DiskControlsWaitForFiguresAndMoves) {
  EXPECT_TRUE(diskControlsEnabled(footage()));
  EXPECT_FALSE(diskControlsEnabled(with([](DriveSettings& d) { d.measuring = true; })));
  // One kind of move is enough here: diskControlsEnabled looks only at whether a move is recorded,
  // not at how far it has got.
  EXPECT_FALSE(diskControlsEnabled(with([](DriveSettings& d) { d.move = models::Move::Checking{"Archive"}; })));
}

TEST(DeviceTab, MountSwitches) {
  // The two moments start with opposite values, so reading the wrong one in the first check would
  // show.
  const DriveSettings d = with([](DriveSettings& x) {
    x.mountWhenISignIn = true;
    x.mountWhenComputerStarts = false;
  });
  const struct {
    const char* name;
    SettingsOutcome answer;
    bool kept;
  } cases[] = {
      {"done keeps it", SettingsOutcome::done("Saved on this device only."), true},
      {"started keeps it", SettingsOutcome::started("Waiting"), true},
      {"conflict keeps it", SettingsOutcome::conflict("Changed elsewhere."), true},
      {"offline keeps it", SettingsOutcome::offline("Offline."), true},
      {"failed gives it back", SettingsOutcome::failed("That change didn\u2019t save."), false},
  };
  for (const auto& c : cases) {
    DeviceTabLocal local;
    // With nothing set locally the snapshot's false comes through, which is what a failed answer
    // has to bring back.
    EXPECT_FALSE(mountValue(d, local, Moment::startUp)) << c.name;
    // Puts the choice in place as the person's turn of the switch would, ahead of the answer.
    local.mountOn[Moment::startUp] = true;
    EXPECT_TRUE(mountValue(d, local, Moment::startUp)) << c.name;
    // signIn has no local entry, so its true still comes from the snapshot.
    EXPECT_TRUE(mountValue(d, local, Moment::signIn)) << c.name;
    mountAnswered(local, Moment::startUp, c.answer);
    // After a failure the entry is gone and the value is false again; after the other four answers
    // the local true remains.
    EXPECT_EQ(mountValue(d, local, Moment::startUp), c.kept) << c.name;
  }
  EXPECT_EQ(mountCaption(d, Moment::signIn),
            "Footage mounts itself each time you open PELK DRIVE signed in. Off, it waits until you press Mount.");
}

TEST(DeviceTab, KeptLineAndShown) {
  const struct {
    const char* name;
    // Loading, Unavailable and Failed share one neutral line. An empty Loaded is different, since
    // there the absence of folders is known.
    KeptState kept;
    std::string line;
  } cases[] = {
      {"loading", KeptState{KeptState::Loading{}}, "kept offline"},
      {"unavailable", KeptState{KeptState::Unavailable{"Later."}}, "kept offline"},
      {"failed", KeptState{KeptState::Failed{"No."}}, "kept offline"},
      {"none", KeptState{KeptState::Loaded{}}, "nothing kept offline"},
      {"one", KeptState{KeptState::Loaded{{KeptFolder{"f", "Raw", 1, 0, std::nullopt}}}}, "in 1 folder"},
      {"two", KeptState{KeptState::Loaded{std::vector<KeptFolder>(2)}}, "in 2 folders"},
  };
  for (const auto& c : cases) EXPECT_EQ(keptLine(with([&](DriveSettings& d) { d.kept = c.kept; })), c.line) << c.name;

  DeviceTabLocal local;
  // With no choice made by the person, the result is simply the `showKept` passed in.
  EXPECT_FALSE(keptShown(local, false));
  EXPECT_TRUE(keptShown(local, true));
  // An explicit false must hide the folders even when `showKept` is true, so false can't be
  // treated as unset.
  local.keptOpen = false;
  EXPECT_FALSE(keptShown(local, true));
  local.keptOpen = true;
  EXPECT_TRUE(keptShown(local, false));
}

TEST(DeviceTab, ClearButton) {
  const struct {
    const char* name;
    DriveSettings drive;
    bool clearing;
    bool enabled;
    // The help depends on `used` alone, so a button disabled by measuring or clearing keeps its
    // figure. In the last case the count, about 18.4 EB, is too large for a signed 64-bit number,
    // and the text stops at the largest that fits, 9.22 EB. The button stays enabled, as
    // clearEnabled only asks whether `used` is above zero.
    std::string help;
  } cases[] = {
      {"some cache", footage(), false, true, "Clear 8 GB of cache on this device"},
      {"no cache", with([](DriveSettings& d) { d.used = 0; }), false, false, "There is no cache to clear"},
      {"measuring", with([](DriveSettings& d) { d.measuring = true; }), false, false,
       "Clear 8 GB of cache on this device"},
      {"clearing", footage(), true, false, "Clear 8 GB of cache on this device"},
      {"past 64 bits signed", with([](DriveSettings& d) { d.used = std::numeric_limits<uint64_t>::max(); }), false,
       true, "Clear 9.22 EB of cache on this device"},
  };
  for (const auto& c : cases) {
    DeviceTabLocal local;
    local.clearing = c.clearing;
    EXPECT_EQ(clearEnabled(c.drive, local), c.enabled) << c.name;
    EXPECT_EQ(clearHelp(c.drive), c.help) << c.name;
  }
}

}  // namespace
}  // namespace pelk::app::views
