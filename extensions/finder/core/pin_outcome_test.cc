// The notices of a run worded from its outcome, keep offline and free up, and what a free up reads
// of the daemon's replies and refusals.
#include "extensions/finder/core/pin_outcome.h"

#include <gtest/gtest.h>

#include "daemon/service/serve/wire/put.h"

namespace pelk::finder {
namespace {

// Sets the count, the bytes and the names independently: done is not worked out from names, so a
// case may say 2 files and name none. That is enough for keep offline, while the free-up titles
// quote a single name.
PinOutcome files(int64_t done, uint64_t bytes, std::vector<std::string> names = {}) {
  PinOutcome o;
  o.done = done;
  o.bytes = bytes;
  o.names = std::move(names);
  return o;
}

TEST(PinOutcome, KeepOfflineNotices) {
  // A failure with nothing done, as a run ends when its one path resolved to no item: gatherJobs
  // raises failed without making a job.
  PinOutcome root;
  root.failed = 1;
  // Work done beside a refusal is what turns the title from "Kept offline" to "Partly kept
  // offline"; the body then reports both halves.
  PinOutcome partly = files(2, 3'000'000);
  partly.refused = 1;
  PinOutcome folder;
  folder.folders = {"Film"};
  folder.toFetch = 4'000'000'000;
  // With no bytes to fetch, the download clause is dropped rather than worded as a size of zero.
  PinOutcome folderNothingToFetch = folder;
  folderNothingToFetch.toFetch = 0;
  PinOutcome twoFolders;
  twoFolders.folders = {"A", "B"};
  // A disk refusal that came without figures: refusedFree stays empty, so the body falls back to
  // the plain sentence that names the disk.
  PinOutcome noRoom;
  noRoom.refusedDisk = 1;
  noRoom.disk = "Home";
  // With figures, the body tells need and room. The 7 MB is for both files together, since sendJob
  // adds up the needs, while the free figure is the last one reported.
  PinOutcome waiting;
  waiting.refusedDisk = 2;
  waiting.refusedNeed = 7'000'000;
  waiting.refusedFree = 1'000'000;
  waiting.disk = "Home";
  // The same figures for one file, so that only the singular wording differs: "it needs" and "it
  // downloads".
  PinOutcome waitingOne = waiting;
  waitingOne.refusedDisk = 1;

  const struct {
    PinOutcome o;
    std::string title, body;
  } cases[] = {
      {PinOutcome{}, "Kept offline", ""},
      {root, "Not kept offline", "1 failed"},
      {files(1, 2'000'000), "Kept offline", "1 file, 2 MB kept on this device"},
      {partly, "Partly kept offline", "2 files, 3 MB kept on this device. 1 not kept offline: not enough room"},
      {folder, "Kept offline",
       "\u201CFilm\u201D kept offline, with anything added to it later, 4 GB to download"},
      {folderNothingToFetch, "Kept offline", "\u201CFilm\u201D kept offline, with anything added to it later"},
      {twoFolders, "Kept offline", "2 folders kept offline, with anything added to them later"},
      {noRoom, "Not kept offline", "1 not kept offline: not enough space on Home"},
      {waiting, "Not kept offline",
       "2 waiting for space: they need 7 MB, and Home has 1 MB free after a safety margin. Free up space from the "
       "PELK DRIVE menu and they download by itself"},
      {waitingOne, "Not kept offline",
       "1 waiting for space: it needs 7 MB, and Home has 1 MB free after a safety margin. Free up space from the "
       "PELK DRIVE menu and it downloads by itself"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcomeTitle(true, c.o), c.title) << c.body;
    EXPECT_EQ(outcomeBody(true, c.o), c.body);
  }
}

TEST(PinOutcome, FreeUpNotices) {
  PinOutcome one = files(1, 5'000'000, {"Report.pdf"});
  one.onlineOnly = true;
  one.unpinned = 1;
  // Zero bytes freed and nothing kept back still counts as success, because nothing was on the
  // device to begin with. The frozen case below also frees zero bytes, but its kept figure changes
  // the title to "Nothing freed up".
  PinOutcome nothingHere = files(2, 0, {"a", "b"});
  nothingHere.onlineOnly = true;
  PinOutcome keptBack = files(1, 1'000'000, {"a"});
  keptBack.onlineOnly = true;
  keptBack.unpinned = 1;
  // Two reasons out of five are set, and the body lists just those two. Figures are decimal, so
  // 2000 bytes read as 2 KB.
  keptBack.kept.unshipped = 2000;
  keptBack.kept.retained = 3000;
  PinOutcome covered;
  covered.onlineOnly = true;
  // The count is of refused items, not folders: three items refused because of one folder give "3
  // items stay offline".
  covered.covered["Film"] = 3;
  PinOutcome wholeDrive;
  wholeDrive.onlineOnly = true;
  // The same text coveringFolder returns for a whole drive. As a key it is worded without
  // quotation marks, unlike a folder's name.
  wholeDrive.covered["the drive"] = 1;
  PinOutcome failed;
  failed.onlineOnly = true;
  failed.failed = 1;
  PinOutcome frozen = files(1, 0, {"a"});
  frozen.onlineOnly = true;
  // frozenReadOnly keeps its default of false, which selects the words for a disk that isn't
  // connected.
  frozen.kept.frozen = 9000;
  // From here onlineOnly stays false, so the same counters are worded as clearing the cache
  // instead of making items online only.
  PinOutcome cleared = files(3, 6'000'000, {"a", "b", "c"});
  cleared.folders = {"Film"};
  // With one file and no folder, the list in brackets is left out and the sentence turns singular.
  PinOutcome clearedOne = files(1, 6'000'000, {"a"});
  PinOutcome nothingCached = files(1, 0, {"a"});
  PinOutcome clearFailed;
  clearFailed.failed = 2;

  const struct {
    PinOutcome o;
    std::string title, body;
  } cases[] = {
      // Freed completely: no "no longer kept offline" line under the success title.
      {one, "Report.pdf is online only", "Freed 5 MB on this device; it stays on the drive"},
      {nothingHere, "2 items are online only", "Nothing of them was on this device; they stay on the drive"},
      {keptBack, "Partly freed up",
       "Freed 1 MB on this device; it stays on the drive. Kept 2 KB not uploaded yet, 3 KB held for Trash. 1 file is "
       "no longer kept offline"},
      {covered, "Nothing freed up",
       "3 items stay offline because the folder \u201CFilm\u201D is kept offline. Free up space on \u201CFilm\u201D "
       "instead"},
      {wholeDrive, "Nothing freed up",
       "1 item stays offline because the whole drive is kept offline. Free up space on the drive instead"},
      {failed, "Couldn't make it online only",
       "1 item couldn't be made online only: PELK DRIVE didn't answer. Nothing was removed from it"},
      {frozen, "Nothing freed up",
       "Kept 9 KB on your storage disk, which isn't connected. Free up space again once it's back"},
      {cleared, "Cache cleared",
       "Cleared 6 MB from this device (3 files and \u201CFilm\u201D). They stay on the drive"},
      {clearedOne, "Cache cleared", "Cleared 6 MB from this device. It stays on the drive"},
      {nothingCached, "Nothing to clear", "Nothing of it was cached on this device"},
      {clearFailed, "Couldn't clear the cache",
       "2 items couldn't be cleared: PELK DRIVE didn't answer. Nothing was removed from them"},
  };
  // The body is printed with a title mismatch to show which row failed, as several rows share a
  // title.
  for (const auto& c : cases) {
    EXPECT_EQ(outcomeTitle(false, c.o), c.title) << c.body;
    EXPECT_EQ(outcomeBody(false, c.o), c.body);
  }
}

TEST(PinOutcome, StillNotices) {
  EXPECT_EQ(stillTitle(true), "Still freeing up space");
  EXPECT_EQ(stillTitle(false), "Still clearing the cache");
  // An unknown figure and a known zero give the same kind of sentence; an amount is told once
  // something has been freed.
  EXPECT_EQ(stillBody(1, std::nullopt),
            "PELK DRIVE is freeing space from this item. You'll see what was cleared when it's done");
  EXPECT_EQ(stillBody(3, 0), "PELK DRIVE is freeing space from these 3 items. You'll see what was cleared when it's done");
  EXPECT_EQ(stillBody(3, 2'000'000), "2 MB freed so far from these 3 items. You'll see the full result when it's done");
}

// Lays out a reply as the daemon would: each figure takes 8 bytes, then the state byte if given.
// Five figures make 40 bytes, and six with a state make 49.
std::vector<uint8_t> reply(std::initializer_list<uint64_t> figures, std::optional<uint8_t> state) {
  std::vector<uint8_t> out;
  for (uint64_t f : figures) wire::put_u64(out, f);
  if (state) wire::put_u8(out, *state);
  return out;
}

TEST(PinOutcome, FreedRepliesAndRefusals) {
  PinOutcome o;
  addFreedReply(o, reply({1, 2, 3}, std::nullopt));  // too short: nothing, though the item was released
  EXPECT_EQ(o.bytes, 0u);
  // Exactly 40 bytes, the shortest reply that is read. The first figure is the bytes freed; the
  // other four fill unshipped, staged, pinned and retained in that order.
  addFreedReply(o, reply({100, 1, 2, 3, 4}, std::nullopt));
  EXPECT_EQ(o.bytes, 100u);
  EXPECT_EQ(o.kept, (Kept{1, 2, 3, 4, 0, false}));
  // A disk figure without its state byte after it is not read.
  addFreedReply(o, reply({0, 0, 0, 0, 0, 50}, std::nullopt));
  EXPECT_EQ(o.kept.frozen, 0u);
  // Read-only first, then not connected: the phrase ends with the not-connected words.
  addFreedReply(o, reply({0, 0, 0, 0, 0, 50}, 2));
  EXPECT_TRUE(o.kept.frozenReadOnly);
  // One reply in another state is enough to clear the read-only flag, even after a read-only one.
  // The disk figures add up regardless: 50 + 70 = 120, with nothing from the reply that lacked its
  // state byte.
  addFreedReply(o, reply({0, 0, 0, 0, 0, 70}, 1));
  EXPECT_FALSE(o.kept.frozenReadOnly);
  EXPECT_EQ(o.kept.frozen, 120u);

  // Besides the two real refusals, the rows hold an empty folder name, the phrase in other
  // capitals and an unrelated error. When no folder comes back, sendJob counts the job as failed
  // instead of covered.
  const struct {
    std::string text;
    std::optional<std::string> folder;
  } refusals[] = {
      {"Dailies/a.mov is kept offline because Dailies is; free up space on Dailies instead", "Dailies"},
      {"a.mov is kept offline because the drive is; free up space on the drive instead", "the drive"},
      {"a.mov is kept offline because  is; free up space on x", std::nullopt},
      {"a.mov is Kept Offline because Dailies is; free up space on Dailies", std::nullopt},
      {"no item 7", std::nullopt},
  };
  for (const auto& r : refusals) EXPECT_EQ(coveringFolder(r.text), r.folder) << r.text;
}

}  // namespace
}  // namespace pelk::finder
