// The drive storage card's rules: the disk it names, the figures and sentences it draws from a
// drive's snapshot, and the limit the person edits through the switch, the bar, Cancel and Save.
#include <gtest/gtest.h>

#include <QLocale>

#include "app/views/settings/drive/model/storage_card.h"

namespace pelk::app::views {
namespace {

// Decimal gigabytes, so `2 * GB` is worded as exactly "2 GB" in the expected strings.
constexpr uint64_t GB = 1000000000;

// Photos: 8 GB of cache, 2 GB kept offline, 1 GB waiting, 40 GB free on the app's default disk
// Home (100 GB), sharing a 20 GB automatic limit, at most 50 GB of its own.
DriveSettings photos() {
  // The figures are chosen to add up: 8 + 2 + 1 GB on the drive plus 40 GB free make 51 of Home's
  // 100 GB, which leaves 49 GB of other files. There is no location and no own limit here, so
  // tests add those when they need them.
  DriveSettings d;
  d.id = "d-1";
  d.name = "Photos";
  d.appDefault = DiskChoice{"Home", 40 * GB, true, true, 100 * GB, std::string("/home")};
  d.used = 8 * GB;
  d.keptOffline = 2 * GB;
  d.waitingBytes = 1 * GB;
  d.free = 40 * GB;
  d.sharedLimitGB = 20;
  d.maxLimitGB = 50;
  // One entry of 2 GB, matching `keptOffline`. The legend takes its value from the byte count but
  // its "1 folder" from the number of entries in this list.
  d.kept.value = KeptState::Loaded{{KeptFolder{"f-1", "Raw", 2 * GB, 0, std::nullopt}}};
  return d;
}

// The change is applied to a fresh `photos()`, so a case states just what differs and cannot leak
// into the next one.
DriveSettings with(std::function<void(DriveSettings&)> change) {
  DriveSettings d = photos();
  change(d);
  return d;
}

// A second disk that differs from Home in name, capacity and path, so a sentence that names the
// wrong disk fails the comparison.
const DiskChoice back{"Back", 10 * GB, false, true, 500 * GB, std::string("/media/back")};

// Rows vary the location, the store path and the disk's condition. A store path replaces the
// folder sentence, and a missing location changes both the tag and the figure line.
TEST(StorageCard, WhatItNamesAndSays) {
  const struct {
    const char* name;
    DriveSettings drive;
    std::string tag, folder, figureLine, low;
  } cases[] = {
      {"no location: the app default, its tag", photos(), "App default", "This drive\u2019s folder on Home",
       "of Photos on this device", ""},
      {"no location, a store path: the path",
       with([](DriveSettings& d) { d.storePath = "~/.local/share/pelkDrive/drives/photos"; }), "App default",
       "~/.local/share/pelkDrive/drives/photos", "of Photos on this device", ""},
      {"on a disk of its own", with([](DriveSettings& d) {
         d.location = back;
         d.storePath = "/media/back/PELK Drive";
       }),
       "", "This drive\u2019s folder on Back", "of Photos on this device", ""},
      {"its disk away", with([](DriveSettings& d) {
         d.location = back;
         d.locationMissing = true;
       }),
       "Not connected", "This drive\u2019s folder on Back", "Its files are on Back", ""},
      {"nearly full", with([](DriveSettings& d) { d.diskLow = true; }), "App default",
       "This drive\u2019s folder on Home", "of Photos on this device",
       "Home is nearly full: 40 GB free. New files may not stay on this device."},
      {"nearly full while measuring: no warning yet", with([](DriveSettings& d) {
         d.diskLow = true;
         d.measuring = true;
       }),
       "App default", "This drive\u2019s folder on Home", "Measuring\u2026", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(diskTag(c.drive), c.tag);
    EXPECT_EQ(folderLine(c.drive), c.folder);
    EXPECT_EQ(figureLine(c.drive), c.figureLine);
    EXPECT_EQ(lowNotice(c.drive), c.low);
  }
  // Setting `location` makes Back the disk the card names even while it is missing. Home stays
  // reachable through `appDefault`, which is why the button below can offer it.
  const DriveSettings away = with([](DriveSettings& d) {
    d.location = back;
    d.locationMissing = true;
  });
  EXPECT_EQ(awayNotice(away), "Back isn\u2019t connected. Photos streams from the cloud until it\u2019s back. Plug it "
                              "in to use your offline files.");
  // The default disk first, the missing one second.
  EXPECT_EQ(awayButton(away), "Use Home until Back is back");
  EXPECT_EQ(nothingYetLine(photos()), "Nothing from Photos is on this device yet. Files land here as you open them.");
  // 8 GB of cache + 2 GB kept + 1 GB waiting.
  EXPECT_EQ(onThisDevice(photos()), 11 * GB);
  // Two halves make UINT64_MAX - 1, and the 1 GB still waiting from `photos()` pushes the sum past
  // the type's range. The total has to stop at the maximum, since wrapping would show a full
  // device as nearly empty.
  EXPECT_EQ(onThisDevice(with([](DriveSettings& d) { d.used = d.keptOffline = UINT64_MAX / 2; })), UINT64_MAX);
  EXPECT_EQ(cardBytes(UINT64_MAX), "9.22 EB");  // the largest signed 64-bit count
}

// Figures are checked by position: 0 kept offline, 1 waiting, 2 cache, 3 free. Reordering the
// legend breaks the `figure` index of the rows below.
TEST(StorageCard, TheLegend) {
  const StorageCardEdit none;
  const std::vector<LegendFigure> plain = legend(photos(), none);
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_EQ(plain[0], (LegendFigure{"residencyKeptOffline", "Kept offline", "2 GB", "1 folder", false}));
  // 1 GB is waiting but `waitingFiles` is left unset, so the detail says "All uploaded": it goes
  // by the file count and not by the bytes.
  EXPECT_EQ(plain[1], (LegendFigure{"transferUploading", "Waiting to upload", "1 GB", "All uploaded", false}));
  EXPECT_EQ(plain[2], (LegendFigure{"residencyOnThisMac", "Cache", "8 GB", "shares the 20 GB limit", false}));
  // Home holds 100 GB: 49 GB of it is neither the drive's nor free.
  EXPECT_EQ(plain[3], (LegendFigure{"free", "Free", "40 GB", "49 GB is other files", false}));

  // A kept list that is loading or failed gives "Never cleared", while a loaded empty one gives
  // "Nothing yet": an unknown count must not read as zero. The dragged row has no stored limit, so
  // its 40 GB comes from the edit alone.
  const struct {
    const char* name;
    DriveSettings drive;
    StorageCardEdit edit;
    size_t figure;
    std::string detail;
  } details[] = {
      {"the kept list not loaded", with([](DriveSettings& d) { d.kept.value = KeptState::Loading{}; }), none, 0,
       "Never cleared"},
      {"the kept list failed", with([](DriveSettings& d) { d.kept.value = KeptState::Failed{"No."}; }), none, 0,
       "Never cleared"},
      {"nothing kept", with([](DriveSettings& d) { d.kept.value = KeptState::Loaded{}; }), none, 0, "Nothing yet"},
      {"three folders", with([](DriveSettings& d) { d.kept.value = KeptState::Loaded{{{}, {}, {}}}; }), none, 0,
       "3 folders"},
      {"one file waiting", with([](DriveSettings& d) { d.waitingFiles = 1; }), none, 1, "1 file"},
      {"files waiting", with([](DriveSettings& d) { d.waitingFiles = 1234; }), none, 1, "1,234 files"},
      {"no files waiting, whatever the bytes", with([](DriveSettings& d) { d.waitingBytes = 9 * GB; }), none, 1,
       "All uploaded"},
      {"a limit of its own", with([](DriveSettings& d) { d.ownLimitGB = 30; }), none, 2, "of a 30 GB limit"},
      {"a limit being dragged", photos(), StorageCardEdit{true, 40, std::nullopt, false}, 2, "of a 40 GB limit"},
      {"a disk of unknown size", with([](DriveSettings& d) { d.appDefault.total.reset(); }), none, 3, "on Home"},
  };
  // The default locale is shared by the whole process. It is fixed here so that 1234 is grouped as
  // "1,234", switched to German for "1.234" further down, and set to the C locale at the end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  for (const auto& c : details) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(legend(c.drive, c.edit)[c.figure].detail, c.detail);
  }
  // A low disk recolours the free figure and sets `warn`, which is false for the same figure in
  // the plain legend above.
  const LegendFigure low = legend(with([](DriveSettings& d) { d.diskLow = true; }), none)[3];
  EXPECT_EQ(low.tint, "signalWarning");
  EXPECT_TRUE(low.warn);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(legend(with([](DriveSettings& d) { d.waitingFiles = 1234; }), none)[1].detail, "1.234 files");
  QLocale::setDefault(QLocale::c());
}

// The drag to 5 GB against 8 GB of cache gives the 3 GB in the save sentence; limits at or above
// the cache clear nothing. The two rows at the most differ in size: 50 GB lies above the shared 20
// GB limit and 15 GB below it, and they get different sentences.
TEST(StorageCard, TheExplanations) {
  const struct {
    const char* name;
    DriveSettings drive;
    StorageCardEdit edit;
    std::string limit, save;
  } cases[] = {
      {"sharing the automatic limit", photos(), {}, "Shares the 20 GB automatic limit with your other drives.",
       "Applies on this device at once. Nothing is cleared."},
      {"its own, below the most", with([](DriveSettings& d) { d.ownLimitGB = 30; }), {},
       "Drag the marker on the bar. The cache stays under it; kept offline files never count.",
       "Applies on this device at once. Nothing is cleared."},
      {"dragged below the cache", with([](DriveSettings& d) { d.ownLimitGB = 30; }), {true, 5, std::nullopt, false},
       "Drag the marker on the bar. The cache stays under it; kept offline files never count.",
       "Saving clears 3 GB of cache from this device now. It downloads again when opened. Kept offline files stay."},
      {"at the most, which is the whole automatic limit", with([](DriveSettings& d) { d.ownLimitGB = 50; }), {},
       "That\u2019s the whole automatic limit. Drag left to give this drive less. Kept offline files never count.",
       "Applies on this device at once. Nothing is cleared."},
      {"at the most, which is what the disk holds", with([](DriveSettings& d) {
         d.ownLimitGB = 15;
         d.maxLimitGB = 15;
       }),
       {}, "That\u2019s all Home can hold safely. Kept offline files never count.",
       "Applies on this device at once. Nothing is cleared."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(limitExplanation(c.drive, c.edit), c.limit);
    EXPECT_EQ(saveExplanation(c.drive, c.edit), c.save);
  }
}

// One edit, `e`, is carried through the switch, drag, save and snapshot steps, so a step depends
// on the state the ones before it left.
TEST(StorageCard, TheSwitchTheBarCancelAndSave) {
  // Switched on with nothing stored: the save row at once, from the shared limit; Cancel turns it off.
  const DriveSettings sharing = photos();
  StorageCardEdit e;
  EXPECT_FALSE(ownOn(sharing, e));
  EXPECT_FALSE(needsSave(sharing, e));
  // The shared 20 GB limit is not drawn as a marker: the bar gets a limit only while the drive has
  // its own.
  EXPECT_FALSE(cardStorage(sharing, e).limit.has_value());
  turnOn(e);
  EXPECT_TRUE(ownOn(sharing, e));
  // Save is needed although the number shown still equals the shared 20 GB, because having an own
  // limit is itself a change from what is stored.
  EXPECT_TRUE(needsSave(sharing, e));
  EXPECT_EQ(shownLimitGB(sharing, e), 20);
  EXPECT_EQ(cardStorage(sharing, e).limit, 20 * GB);
  cancelEdit(sharing, e);
  EXPECT_FALSE(ownOn(sharing, e));

  // A stored limit: dragged away shows the save row, dragged back hides it.
  const DriveSettings own = with([](DriveSettings& d) { d.ownLimitGB = 30; });
  // A fresh edit has no switch position, so the switch follows the stored 30 GB and is on.
  e = {};
  EXPECT_TRUE(ownOn(own, e));
  EXPECT_FALSE(needsSave(own, e));
  e.gb = 10;
  EXPECT_TRUE(needsSave(own, e));
  // The comparison is by value: `gb` is still set here, but it equals the stored limit, so there
  // is nothing to save.
  e.gb = 30;
  EXPECT_FALSE(needsSave(own, e));

  // Save sends what is shown; a failure keeps the dragged value, a success what the service holds.
  e.gb = 10;
  EXPECT_EQ(saveEdit(own, e), (CardRequest{10}));
  EXPECT_TRUE(e.saving);
  // After a failure the edit is as it was before saving: 10 GB still dragged, nothing recorded as
  // saved, and the save row still there for another try.
  saveAnswered(e, false, 10, std::nullopt);
  EXPECT_FALSE(e.saving);
  EXPECT_EQ(e.gb, 10);
  EXPECT_FALSE(e.saved.has_value());
  EXPECT_TRUE(needsSave(own, e));
  (void)saveEdit(own, e);
  // With no word from the service, the value sent counts as stored. The snapshot `own` still says
  // 30 GB, so showing 10 proves that `saved` outranks the snapshot until a newer one arrives.
  saveAnswered(e, true, 10, std::nullopt);
  EXPECT_EQ(e.saved, std::optional<std::optional<int64_t>>(10));
  EXPECT_FALSE(e.gb.has_value());
  EXPECT_EQ(shownLimitGB(own, e), 10);
  EXPECT_FALSE(needsSave(own, e));
  (void)saveEdit(own, e);
  // The service's 12 GB wins over the 10 GB that was sent.
  saveAnswered(e, true, 10, 12);  // the service rounded it
  EXPECT_EQ(shownLimitGB(own, e), 12);

  // A new snapshot with another own limit: the stored limit is read from it again.
  snapshotArrived(own, with([](DriveSettings& d) { d.ownLimitGB = 12; }), e);
  // The own limit went from 30 to 12 GB between the snapshots, so the remembered value is dropped;
  // kept longer, it would hide later changes in the snapshot.
  EXPECT_FALSE(e.saved.has_value());
  StorageCardEdit kept = e;
  // Only `used` differs here and the own limit is 30 GB in both, so the edit must come through
  // untouched.
  snapshotArrived(own, with([](DriveSettings& d) { d.ownLimitGB = 30; d.used = 1; }), kept);
  EXPECT_EQ(kept, e);

  // Switched off with nothing stored sends nothing.
  StorageCardEdit on;
  turnOn(on);
  // No request means no answer will follow, so `saving` must stay false or the card would wait for
  // ever.
  EXPECT_EQ(turnOff(sharing, on), std::nullopt);
  EXPECT_FALSE(ownOn(sharing, on));
  EXPECT_FALSE(on.saving);
  // Switched off with a limit stored: back to the shared one; a failure leaves the switch on.
  StorageCardEdit off;
  off.gb = 40;
  // The unsaved 40 GB drag is dropped as soon as the switch goes off. The request holds an empty
  // limit, unlike the absent request in the case above.
  EXPECT_EQ(turnOff(own, off), (CardRequest{std::nullopt}));
  EXPECT_TRUE(off.saving);
  EXPECT_FALSE(off.gb.has_value());
  switchOffAnswered(off, false);
  EXPECT_FALSE(off.saving);
  EXPECT_TRUE(ownOn(own, off));
  (void)turnOff(own, off);
  switchOffAnswered(off, true);
  EXPECT_FALSE(ownOn(own, off));
  // The outer optional is filled and the inner one empty: "saved back to the shared limit", as
  // opposed to "nothing saved". That is what keeps the switch off while the snapshot still holds
  // 30 GB.
  EXPECT_EQ(off.saved, std::optional<std::optional<int64_t>>(std::optional<int64_t>()));
  EXPECT_EQ(shownLimitGB(own, off), 20);
}

}  // namespace
}  // namespace pelk::app::views
