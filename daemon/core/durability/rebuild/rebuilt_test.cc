// The texts a rebuild shows: its note, shown paths, the explanation file and the failure classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/core/durability/rebuild/quarantine.h"
#include "daemon/core/durability/rebuild/rebuild_error.h"
#include "daemon/core/durability/rebuild/rebuilt.h"
#include "daemon/core/durability/rebuild/shown_path.h"

namespace pelk::rebuild {
namespace {

using ops::FailureClass;

// Covers both sides of the two thresholds in age, 90 and 5400 seconds, then a time in the future
// and no time at all.
TEST(Note, TheSnapshotsAgeIsInTheLargestUnitThatFits) {
  constexpr int64_t kNow = 1700000000;
  struct Case {
    std::optional<int64_t> taken_at;
    const char* age;
  };
  // 90 / 60 gives 1 minute and 5399 / 60 gives 89, both rounded down; 5400 / 3600 gives 1 hour.
  // The unit stays plural even for 1.
  const std::vector<Case> cases = {
      {kNow - 89, "89 seconds old"},    {kNow - 90, "1 minutes old"},
      {kNow - 5399, "89 minutes old"},  {kNow - 5400, "1 hours old"},
      {kNow + 5, "taken at unix 1700000005, which is in this Mac's future"},
      {std::nullopt, "age unknown"},
  };
  for (const Case& c : cases) {
    Rebuild r;
    r.source = Source::Snapshot;
    // Needed for the age to show: without a generation the note leaves out the whole parenthesis,
    // whatever taken_at holds.
    r.generation = 7;
    r.taken_at = c.taken_at;
    r.files = 3;
    // owed, holes and set_aside keep their defaults, so the note has to end right after the file
    // count.
    EXPECT_EQ(r.note(kNow), std::string("rebuilt index from the drive's encrypted index snapshot (generation 7, ") +
                                c.age + "): 3 files");
  }
}

// The two rebuilds between them reach each optional clause of the note: generation and owed blocks
// in the first, holes, set-aside blocks and the kept index in the second.
TEST(Note, SaysWhatWasOwedLostAndSetAside) {
  Rebuild snapshot;
  snapshot.source = Source::Snapshot;
  snapshot.generation = 41;
  // 3 * 3600 is 10800 seconds, past the 5400 limit, so the age is given in hours.
  snapshot.taken_at = 1700000000 - 3 * 3600;
  snapshot.files = 1200;
  snapshot.owed = 2;
  EXPECT_EQ(snapshot.note(1700000000),
            "rebuilt index from the drive's encrypted index snapshot (generation 41, 3 hours old): 1200 files; 2 "
            "block(s) saved here and never shipped are owed again and are uploading");

  // The source is left at its default, Manifests, and no generation is set, so the note goes
  // straight from the source to the file count.
  Rebuild manifests;
  manifests.files = 9;
  manifests.holes = {"/a", "/b"};
  // The extra 17 bytes check the rounding: (5 * 1048576 + 17) / 1048576 is 5.
  manifests.set_aside = SetAside{"/Users/someone/Drive/unreconciled/1700000000", 3, 5 * 1048576 + 17, true};
  // The time passed in can be 0 because it is read only when there is a generation with a
  // taken_at.
  EXPECT_EQ(manifests.note(0),
            "rebuilt index from the drive's file manifests: 9 files; 2 file(s) came back with a hole where bytes that "
            "never left this Mac used to be; 3 local block(s) (5 MB) belong to no rebuilt file and were set aside in "
            "<drive root>/unreconciled/1700000000, not deleted; the index that would not open was kept beside them");
}

// A path inside a quarantine folder keeps its part from "unreconciled" on, while the index is
// shown by its file name; the folders above the root are dropped in both.
TEST(ShownPath, KeepsOnlyWhatLiesInTheDriveRoot) {
  EXPECT_EQ(in_root("/Users/someone/Drive/unreconciled/1700000000"), "<drive root>/unreconciled/1700000000");
  EXPECT_EQ(in_root("/Users/someone/Drive/index.sqlite"), "<drive root>/index.sqlite");
  // With two folders named "unreconciled" the last one counts, so a drive that itself lies below
  // such a folder still gets the short form.
  EXPECT_EQ(in_root("/x/unreconciled/a/unreconciled/5/blk"), "<drive root>/unreconciled/5/blk");
  EXPECT_EQ(in_root("index.sqlite"), "<drive root>/index.sqlite");
}

// The expected text is written out in full here, so a change of wording in report_text has to be
// made in this test too.
TEST(Report, ExplainsTheFolderWithOrWithoutTheIndex) {
  const std::string body =
      "This drive's index was missing or unreadable, so its namespace was rebuilt from the backend (t:rel04).\n"
      "\n"
      "2 block file(s), 300 bytes, are content this Mac wrote that no rebuilt file claims: they were written\n"
      "after the rebuild source was taken, or their file's manifest never reached the backend. A block file is\n"
      "named for the hash of its contents (sealed under the drive key) and nothing else, so the path each one\n"
      "belonged to cannot be recovered from here. They were moved rather than deleted so that a person can\n"
      "still decide; putting them back into `blocks/` makes them readable again.\n"
      "\n";
  // The first line break ends the index sentence, which has none of its own, and the second makes
  // the blank line.
  const std::string tail = "\n\nNothing reads this directory. Deleting it loses these bytes for good.\n";
  // Only index_kept differs between the two calls, so only that one sentence may change.
  EXPECT_EQ(report_text(SetAside{"/q", 2, 300, true}), body + "The index that would not open is here too." + tail);
  EXPECT_EQ(report_text(SetAside{"/q", 2, 300, false}),
            body + "The index that would not open is NOT here (there was none)." + tail);
}

// Checks the class for each case of RebuildError, with snapshot and manifest errors passing
// through wrapped_by on the way.
TEST(OfRebuild, AWrappedErrorIsSortedByItsOwnRule) {
  struct Case {
    const char* what;
    RebuildError error;
    FailureClass expected;
  };
  // A backend failure is expected as ObjectStore from the snapshot row but as Transport from the
  // manifest row, so the class depends on the wrapping error as well. NotPreserved is sorted by
  // its why: EACCES gives Disk, as ENOSPC does for Io.
  const std::vector<Case> cases = {
      {"io", {RebuildError::Io{IoError::from_errno("x", ENOSPC)}}, FailureClass::Disk},
      {"snapshot backend", {RebuildError::Snapshot{snapshot::SnapshotError::store("down")}}, FailureClass::ObjectStore},
      {"manifest backend",
       {RebuildError::Manifest{manifest::ManifestError{manifest::ManifestError::Backend{snapshot::StoreError::failed("t")}}}},
       FailureClass::Transport},
      {"no manifest", {RebuildError::Manifest{manifest::ManifestError{manifest::ManifestError::NoManifest{0}}}},
       FailureClass::Metadata},
      {"no backend", {RebuildError::NoBackend{3}}, FailureClass::Auth},
      {"not preserved", {RebuildError::NotPreserved{"/r/blocks/x", IoError::from_errno("move", EACCES)}},
       FailureClass::Disk},
      {"refused", {RebuildError::Refused{index::IndexError::NewerSchema{12, 8}}}, FailureClass::Metadata},
      {"unreachable", {RebuildError::Unreachable{snapshot::StoreError::failed("timed out")}}, FailureClass::Transport},
  };
  // The row's name is printed on failure, since the classes alone would not tell which case broke.
  for (const Case& c : cases) EXPECT_EQ(of_rebuild(c.error), c.expected) << c.what;
}

}  // namespace
}  // namespace pelk::rebuild
