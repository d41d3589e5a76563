// The detail lines, actions and landing notices of transfer rows, verbatim, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/models/transfer_lines.h"
#include "app/models/transfer_rows.h"
#include "platform/desktop/home_volume.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

using Action = Transfer::Action;
using State = LandingLine::State;

// Passed to the two-argument forms so that the expected text does not change with the label of the
// machine the tests run on.
constexpr const char* kDisk = "Data";

// 4 MB of 10 MB are here and nothing is owed, so 6 MB are left and the fraction is 0.4. Size,
// local and owed stand side by side in the initialiser: swapping two of them still compiles and
// shows up as wrong numbers in the lines.
Transfer download(uint8_t flags = 0, std::optional<uint8_t> stop = std::nullopt,
                  std::optional<double> rate = std::nullopt) {
  return Transfer{"Work", 7, 10'000'000, 4'000'000, 0, flags, "/Movies/a.mov", stop, rate, std::nullopt, false};
}

// Carries no flag, just like a plain download(); the complete local copy and the 2.5 MB owed are
// what differ. With 7.5 MB of 10 MB sent, the fraction is 0.75.
Transfer upload(std::optional<double> rate = std::nullopt) {
  return Transfer{"Work", 8, 10'000'000, 10'000'000, 2'500'000, 0, "/b.txt", std::nullopt, rate, std::nullopt, false};
}

// Goes through landingRow, so the row has the shape the app gives a landing: 1 MB of 3 MB
// prepared, 2 MB left. landingRow sets no rate, hence the assignment afterwards.
Transfer landed(State state, std::optional<double> rate = std::nullopt) {
  Transfer row = landingRow(LandingLine{"Work share", 9, 3'000'000, 1'000'000, state, "Reports/c.pages",
                                        "PELK Drive is not answering"});
  row.bytesPerSecond = rate;
  return row;
}

// A kept copy of a save that never reached the drive (the board's "unlanded").
Transfer unlanded() {
  // The state stays kept; neverLanded alone picks the other wording, while the action and the
  // stuck answer remain those of a kept landing.
  Transfer row = landed(State::kept);
  row.landing->neverLanded = true;
  return row;
}

Transfer unlandedSavedAt(int64_t seconds) {
  Transfer row = unlanded();
  row.landing->savedAt = seconds;
  return row;
}

// Local times read as UTC while a test runs.
struct UtcZone {
  // tzset makes the C library take up the changed TZ. Without it a conversion may go on using the
  // zone read earlier, and the saved times in the expected text would depend on the machine.
  UtcZone() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

// Leaves the stop reason and the rate as they were, because whether an ended sign-in holds a row
// depends on those too.
Transfer ended(Transfer row) {
  row.sessionEnded = true;
  return row;
}

// In this table a reason joined with a full stop comes with an action for the person, and one
// joined with a middle dot comes without.
TEST(DetailLine, DaemonRowsByRule) {
  // A download counts size less local, 10 - 4 = 6 MB; an upload counts what is still owed, 2.5 MB,
  // although its local copy is complete.
  const std::string down = "6 MB of 10 MB to go";
  const std::string up = "2.5 MB of 10 MB to go";
  // The flags decide how a stop byte is read. Stop 3 beside kStoppedKeptOffline alone waits for
  // disk space, but with kBeingFetched as well it is a retry waiting for the cloud. A missing
  // stop, 0 and the unknown 9 end in the same "Try again" line, so a new reason from the daemon
  // still gives the person something to do.
  struct Case {
    Transfer row;
    std::string line;
    std::optional<Action> action;
  };
  // No rate yet reads "measuring", while a measured 0 reads "waiting". 1,250,000 bytes/s is 10
  // Mbps and clears 2.5 MB in 2 s. 62,500 bytes/s is exactly 0.5 Mbps and shows as 1, and one byte
  // less shows as 0, which pins the rounding. At 1,000 bytes/s the 6 MB take 6,000 s, or 1h 40m.
  // The paused download with a rate of 10 keeps its paused line after the sign-in ended, because
  // it still moves.
  const Case cases[] = {
      {ended(upload()), up + ". Your sign-in ended. Sign in again and it carries on; nothing you saved is lost.",
       Action::signIn},
      {upload(), up + " \u00B7 measuring", std::nullopt},
      {upload(0.0), up + " \u00B7 waiting to upload", std::nullopt},
      {upload(1'250'000), up + " \u00B7 1.2 MB/s (10 Mbps) \u00B7 about 2s", std::nullopt},
      {upload(62'500), up + " \u00B7 62 KB/s (1 Mbps) \u00B7 about 40s", std::nullopt},
      {upload(62'499), up + " \u00B7 62 KB/s (0 Mbps) \u00B7 about 40s", std::nullopt},
      // Every download the daemon fetches carries the fetch bit: alone it is a download moving, beside
      // a stop a retry waiting for the cloud.
      {download(kBeingFetched), down + " \u00B7 measuring", std::nullopt},
      {download(kBeingFetched | kStoppedKeptOffline, 3),
       down + " \u00B7 Waiting for the cloud to answer. Trying again on its own.", std::nullopt},
      {download(kStoppedKeptOffline, 3), down + ". Waiting for space on Data. Free up space and it continues by itself.",
       Action::freeUpSpace},
      {download(kStoppedKeptOffline, 2), down + ". Sign in again to keep this offline.", Action::signIn},
      {download(kStoppedKeptOffline, 1), down + " \u00B7 Paused. This finishes by itself.", std::nullopt},
      {ended(download(kStoppedKeptOffline, 1)),
       down + ". Your sign-in ended. Sign in again and it carries on; nothing you saved is lost.", Action::signIn},
      {ended(download(kStoppedKeptOffline, 1, 10.0)), down + " \u00B7 Paused. This finishes by itself.", std::nullopt},
      {download(kStoppedKeptOffline), down + ". Download stopped. Try again, or collect diagnostics below to send us why.",
       Action::tryAgain},
      {download(kStoppedKeptOffline, 0), down + ". Download stopped. Try again, or collect diagnostics below to send us why.",
       Action::tryAgain},
      {download(kStoppedKeptOffline, 9), down + ". Download stopped. Try again, or collect diagnostics below to send us why.",
       Action::tryAgain},
      {download(), down + " \u00B7 measuring", std::nullopt},
      {download(0, std::nullopt, 0.0), down + " \u00B7 waiting", std::nullopt},
      {download(0, std::nullopt, 1000.0), down + " \u00B7 1 KB/s (0 Mbps) \u00B7 about 1h 40m", std::nullopt},
      {ended(download()), down + " \u00B7 measuring", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detailLine(c.row, kDisk), c.line);
    // An action mismatch alone would not tell which row failed, so the line is added to the
    // message.
    EXPECT_EQ(action(c.row), c.action) << c.line;
  }
}

TEST(DetailLine, LandingRowsByState) {
  // Needed for the row with a saved time: in a zone with another offset its hour, and perhaps its
  // day, would differ.
  const UtcZone utc;
  // 3 MB less the 1 MB prepared. The unsure and kept rows do not use this prefix; they give the
  // whole size, as there is no progress to report.
  const std::string p = "2 MB of 3 MB to finish on this device";
  struct Case {
    Transfer row;
    std::string line;
    std::optional<Action> action;
    // True for full and kept, the same rows that offer an action here.
    bool stuck;
  };
  // Unlike a daemon row, a landing without a rate or with a rate of 0 reads "finishing", and a
  // rate is shown without Mbps. At 500,000 bytes/s the remaining 2 MB take 4 s.
  const Case cases[] = {
      {landed(State::finishing), p + " \u00B7 finishing", std::nullopt, false},
      {landed(State::finishing, 0.0), p + " \u00B7 finishing", std::nullopt, false},
      {landed(State::finishing, 500'000), p + " \u00B7 500 KB/s \u00B7 about 4s", std::nullopt, false},
      {landed(State::waiting), p + " \u00B7 Waiting: PELK Drive is not answering. This finishes by itself.",
       std::nullopt, false},
      {landed(State::full), p + ". Waiting for space on Data. Free up space and it finishes by itself.",
       Action::freeUpSpace, true},
      {landed(State::unsure), "3 MB. Your copy is safe on this device; PELK DRIVE is finishing it.", std::nullopt,
       false},
      {landed(State::kept),
       "3 MB. The file this was saved to isn\u2019t on the drive any more, so it can\u2019t finish. Your copy is kept "
       "on this device: show it to put it back on a drive, or move it to the Trash.",
       Action::showCopy, true},
      // The drive still has the file: the line must not say it is gone; the row is kept otherwise.
      {unlanded(),
       "3 MB. This save didn\u2019t reach the drive, so the drive doesn\u2019t have these changes. Your copy is kept "
       "on this device: show it to put it back on a drive, or move it to the Trash.",
       Action::showCopy, true},
      // What the copy holds: its size and when it was saved, read from the copy.
      {unlandedSavedAt(1'800'000'000),
       "3 MB, saved 2027-01-15 08:00. This save didn\u2019t reach the drive, so the drive doesn\u2019t have these "
       "changes. Your copy is kept on this device: show it to put it back on a drive, or move it to the Trash.",
       Action::showCopy, true},
      // An ended sign-in does not hold a landing.
      {ended(landed(State::finishing)), p + " \u00B7 finishing", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detailLine(c.row, kDisk), c.line);
    EXPECT_EQ(action(c.row), c.action) << c.line;
    EXPECT_EQ(landingStuck(c.row), c.stuck) << c.line;
    // Holds for the last row too, the one whose sessionEnded is set.
    EXPECT_FALSE(blockedBySignIn(c.row)) << c.line;
  }
}

TEST(Fraction, ShareDone) {
  Transfer empty = download();
  // Still has 4 MB local, so the 1.0 expected below comes from the rule for empty files and not
  // from a division by zero.
  empty.size = 0;
  Transfer over = landed(State::finishing);
  // More prepared than the 3 MB size; the share must stop at 1 and not reach 5/3.
  over.landing->prepared = 5'000'000;
  EXPECT_EQ(fraction(empty), 1.0);
  EXPECT_EQ(fraction(over), 1.0);
  EXPECT_DOUBLE_EQ(fraction(download()), 0.4);
  EXPECT_DOUBLE_EQ(fraction(upload()), 0.75);
  EXPECT_DOUBLE_EQ(fraction(landed(State::waiting)), 1.0 / 3);

  UploadFromElsewhere up;
  up.size = 400;
  up.sent = 100;
  EXPECT_DOUBLE_EQ(fraction(up), 0.25);
  up.sent = 900;
  EXPECT_DOUBLE_EQ(fraction(up), 1);
  // An empty upload from elsewhere gives 0, the opposite of the Transfer overload, even with 900
  // bytes told as sent.
  up.size = 0;
  EXPECT_DOUBLE_EQ(fraction(up), 0);
}

TEST(BlockedBySignIn, OnlyWhatCannotMove) {
  // A measured rate of 0 counts as not moving; the 5 bytes/s on the next row are enough to count
  // as moving.
  EXPECT_TRUE(blockedBySignIn(ended(upload(0.0))));
  EXPECT_FALSE(blockedBySignIn(ended(upload(5.0))));
  EXPECT_FALSE(blockedBySignIn(upload()));
  EXPECT_TRUE(blockedBySignIn(ended(download(kBeingFetched))));
  // Stop reason 2 already asks for a sign-in through its own line and action, so it is not
  // reported as held as well.
  EXPECT_FALSE(blockedBySignIn(ended(download(kStoppedKeptOffline, 2))));
  EXPECT_FALSE(blockedBySignIn(ended(download())));
}

TEST(DurationText, AtMostTwoUnits) {
  // The second unit is the one right below the first: 3605 s is 1h 0m 5s and reads "1h", with the
  // seconds dropped, not "1h 5s". 90061 s is 1d 1h 1m 1s and stops after the hours. Days have no
  // larger unit, hence "400d". NaN needs its own care, because a test for "below 0" is false for
  // it.
  const std::pair<double, const char*> cases[] = {
      {0, "0s"},          {45, "45s"},         {750, "12m 30s"},          {3900, "1h 5m"},
      {3605, "1h"},       {183600, "2d 3h"},   {90061, "1d 1h"},          {86400 * 400, "400d"},
      {-1, "?"},          {1e300, "?"},        {std::nan(""), "?"},
  };
  for (auto [seconds, text] : cases) EXPECT_EQ(durationText(seconds), text) << seconds;
}

TEST(LandingNotices, ToldOncePerDriveFileAndState) {
  const Transfer full = landed(State::full);
  Transfer kept = landed(State::kept);
  // Changed on the row but not in its landing, which keeps 9; the key expected below holds 10 and
  // so comes from the row.
  kept.fileID = 10;
  const Transfer finishing = landed(State::finishing);
  std::set<std::string> told;
  EXPECT_EQ(freshLandingNotices({finishing, full, kept}, told), (std::vector<Transfer>{full, kept}));
  // A full key ends at the state, but a kept key also carries the landing's why, which tells
  // copies of the same file apart.
  EXPECT_EQ(told, (std::set<std::string>{"Work share/9/full", "Work share/10/kept/PELK Drive is not answering"}));
  EXPECT_TRUE(freshLandingNotices({finishing, full, kept}, told).empty());
  // The full landing left that state: it may be told again once it comes back.
  Transfer nowKept = full;
  // Same file, new state, so a new key: the notice is due although the file was announced as full.
  // The full key is forgotten in the same call, which lets the last check announce it again.
  nowKept.landing->state = State::kept;
  EXPECT_EQ(freshLandingNotices({nowKept, kept}, told), (std::vector<Transfer>{nowKept}));
  EXPECT_TRUE(freshLandingNotices({}, told).empty());
  EXPECT_EQ(freshLandingNotices({full}, told), (std::vector<Transfer>{full}));
}

// The SMB server empties the board when it starts and lists its kept copies again: each copy is
// told once however often that happens, copies of unknown files (all file id 0) each once, while a
// landing waiting for room is told again each time it comes back to that state.
TEST(LandingNotices, AKeptCopyIsToldOnceAcrossRestartsOfTheServer) {
  // Puts the copy's path into why, the part of a kept key that differs between copies.
  auto copy = [](uint64_t file, const std::string& path) {
    Transfer row = unlanded();
    row.fileID = file;
    row.landing->fileID = file;
    row.landing->why = path;
    return row;
  };
  // Copies a and b share drive, file id 0 and state; if the path were left out of the key, b would
  // never be announced.
  const Transfer a = copy(0, "/s/recovery/1-a-0.part"), b = copy(0, "/s/recovery/1-b-0.part");
  const Transfer c = copy(12, "/s/recovery/1-c-0.part"), full = landed(State::full);
  struct Step {
    std::vector<Transfer> board;
    std::vector<Transfer> told;
  };
  // Order matters, as one told set runs through the steps. After the first empty board the full
  // landing is news again while a and b are not. After the second, c alone is new.
  const Step steps[] = {
      {{a, b, full}, {a, b, full}},
      {{}, {}},  // the server restarts: its board is empty for a moment
      {{a, b, full}, {full}},
      {{a}, {}},
      {{}, {}},
      {{a, b, c}, {c}},
  };
  std::set<std::string> told;
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(freshLandingNotices(steps[i].board, told), steps[i].told) << "step " << i;
  }
}

TEST(LandingNotices, TitlesAndBodies) {
  const UtcZone utc;
  struct Case {
    Transfer row;
    std::string title, body;
  };
  // The file is named by its last component, c.pages of Reports/c.pages. Rows that are neither
  // full nor kept, including an upload with no landing at all, share the general "Finishing" title
  // and body.
  const Case cases[] = {
      {landed(State::full), "Finishing paused: this device is full",
       "c.pages is safe on this device and finishes on Work share once there\u2019s room. Free up space on Data and "
       "it carries on by itself."},
      {landed(State::kept), "c.pages couldn\u2019t finish",
       "The file it was saved to isn\u2019t on the drive any more. Your copy is kept on this device; Transfers in PELK "
       "DRIVE shows you where."},
      {unlanded(), "c.pages couldn\u2019t finish",
       "This save (3 MB) didn\u2019t reach the drive, so the drive doesn\u2019t have these changes. Your copy is kept "
       "on this device; Transfers in PELK DRIVE shows you where, and keeps or discards all such copies at once."},
      {unlandedSavedAt(1'800'000'000), "c.pages couldn\u2019t finish",
       "This save (3 MB, saved 2027-01-15 08:00) didn\u2019t reach the drive, so the drive doesn\u2019t have these "
       "changes. Your copy is kept on this device; Transfers in PELK DRIVE shows you where, and keeps or discards all "
       "such copies at once."},
      {landed(State::waiting), "Finishing c.pages on Work share",
       "Your copy of c.pages is safe on this device; PELK DRIVE is finishing it on Work share."},
      {upload(), "Finishing b.txt on Work", "Your copy of b.txt is safe on this device; PELK DRIVE is finishing it on Work."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(landingNoticeTitle(c.row), c.title);
    EXPECT_EQ(landingNoticeBody(c.row, kDisk), c.body);
  }
}

TEST(LandingNotices, AHomeVolumeWithoutALabelIsThisDevice) {
  testing::TempDir labels;  // a labels folder that names no disk
  // The same folder serves as the labels folder and as the volume looked up, so no label can match
  // and the fallback name is used.
  const std::string disk = desktop::volumeLabelOf(labels.path(), labels.path());
  EXPECT_EQ(disk, "this device");
  // The fallback has to read well inside the sentence, where a label such as Data would otherwise
  // stand.
  EXPECT_EQ(detailLine(landed(State::full), disk),
            "2 MB of 3 MB to finish on this device. Waiting for space on this device. Free up space and it finishes by "
            "itself.");
  // The lines without a name given use the home volume's.
  EXPECT_EQ(detailLine(landed(State::full)), detailLine(landed(State::full), desktop::homeVolumeName()));
}

}  // namespace
}  // namespace pelk::app::models
