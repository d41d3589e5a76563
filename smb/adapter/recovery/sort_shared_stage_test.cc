// Sorting out the shared stage: an intent that names its drive moves into that drive's folder
// under a free name (and resumes there), one that cannot say its drive is kept for the person and
// listed, and the shared recovery folder's notes are moved, kept or listed. What it makes is
// private whatever the umask.
#include "smb/adapter/recovery/sort_shared_stage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "daemon/service/write/stage_files/kept_note.h"
#include "daemon/service/write/stage_files/note.h"
#include "smb/adapter/recovery/recovery_fixture.h"
#include "smb/adapter/recovery/stage_entries.h"
#include "smb/adapter/scratch/keep_aside.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_recovery;

const std::string kDriveText(kDrive);

// The process's mask cleared for the life of the test, so modes are exactly what the code sets.
class NoMask {
 public:
  // umask returns the mask it replaces, so one call both clears it and saves the old one.
  NoMask() : saved_(::umask(0)) {}
  // Runs even when a failing ASSERT leaves the test early, so the cleared mask does not leak into
  // later tests.
  ~NoMask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

std::string pid_text() { return std::to_string(::getpid()); }

// Each case puts the pair 4-0 in the scratch root, sorts, checks the pair under its new name and
// then has the drive's share recover from it. Whole log lines are compared, so a missing, extra or
// reworded line fails.
TEST(SortSharedStage, AnIntentThatNamesItsDriveMovesToAFreeNameInThatDrivesFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> already;  // names in the drive's folder beforehand; none: no folder
    std::string moved;
  };
  // A stem is free only when neither its .part nor its .land is there. In the last case 4-0.land
  // alone blocks 4-0 and 4-0-m1.part alone blocks 4-0-m1, which leaves 4-0-m2.
  const Case cases[] = {
      {"the drive's folder does not exist yet", {}, "4-0.part"},
      {"its own name is free", {"4-1.part"}, "4-0.part"},
      {"its own name is taken", {"4-0.part"}, "4-0-m1.part"},
      {"an intent stands under its own name and a copy under the next", {"4-0.land", "4-0-m1.part"}, "4-0-m2.part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoMask mask;
    Stage stage;
    // The drive's folder goes first, so the case with no names shows that the sort creates it.
    std::filesystem::remove_all(stage.folder);
    for (const std::string& name : c.already) write_file(stage.folder + "/" + name, "another save");
    const std::string base = stage.intent("4-0", 11, "a.txt", "owed bytes", "session 1f 4\n", kDrive, stage.root);
    // Starting from 0644 shows that the 0600 expected below is set by the move and not carried
    // over.
    ASSERT_EQ(::chmod((base + ".part").c_str(), 0644), 0);
    // Read now, because the sort removes this file; the moved intent must match it byte for byte.
    const std::string text = read(base + ".land");

    pelk::testing::StderrCapture err;
    sort_shared_stage(stage.root, stage.board);
    const std::string moved = stage.folder + "/" + c.moved;
    EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: moved a save owed to drive " + kDriveText +
                                                    " from the shared stage to " + moved +
                                                    "; it resumes when that drive is served"});
    EXPECT_FALSE(exists(base + ".land"));
    EXPECT_FALSE(exists(base + ".part"));
    EXPECT_EQ(read(moved), "owed bytes");
    EXPECT_EQ(read(with_extension(moved, "land")), text);
    EXPECT_EQ(mode_of(stage.folder), 0700u);
    EXPECT_EQ(mode_of(moved), 0600u);
    EXPECT_EQ(mode_of(with_extension(moved, "land")), 0600u);
    // The files that blocked a name must keep their bytes: a move takes another name and does not
    // replace them.
    for (const std::string& name : c.already) EXPECT_EQ(read(stage.folder + "/" + name), "another save");
    EXPECT_TRUE(stage.rows().empty());

    // The drive's share resumes it when it stands up.
    EXPECT_EQ(stage.recover(), 1u);
    // Where 4-0.land and 4-0-m1.part were there first, each lacks its partner, so the moved pair
    // is still the only save handed over. The assertion also guards the index on the next line.
    ASSERT_EQ(stage.handed.size(), 1u);
    EXPECT_EQ(stage.handed[0].scratch->path(), moved);
  }
}

TEST(SortSharedStage, AnIntentThatCannotSayItsDriveIsKeptForThePersonAndListed) {
  struct Case {
    const char* what;
    std::string intent;
    // Taken from the intent when it parses; otherwise the copy's own file name stands in, with
    // file id 0.
    std::string name;
    uint64_t file;
    std::string_view paragraph;
    std::string unreadable;  // the reader's words, when it cannot be read back
  };
  const Case cases[] = {
      {"an earlier build's intent, which names no drive", format1_intent(42, "old.doc"), "old.doc", 42,
       kNamesNoDriveParagraph, ""},
      {"an intent that cannot be read back", "pelk-landing 3\n", "4-0.part", 0, kUnreadableParagraph,
       "its intent is not one this adapter writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoMask mask;
    Stage stage;
    const std::string base = stage.root + "/4-0";
    write_file(base + ".part", "old bytes");
    write_file(base + ".land", c.intent);
    // The kept name joins the id of the process that sorts (here the test's own), the copy's stem
    // and a slot number: stem 4-0 in slot 0 gives "{pid}-4-0-0.part".
    const std::string kept = stage.root + "/recovery/" + pid_text() + "-4-0-0.part";

    pelk::testing::StderrCapture err;
    sort_shared_stage(stage.root, stage.board);
    std::vector<std::string> lines;
    // Only the unreadable intent gets a line giving the reason, and it comes before the KEPT line
    // that both cases share.
    if (!c.unreadable.empty()) {
      lines.push_back("pelkos-smb: the save at " + base + ".part cannot be read back (" + c.unreadable +
                      "); it is kept for the person");
    }
    lines.push_back("pelkos-smb: KEPT the save of " + c.name + " at " + kept +
                    ": it is never landed on a guess; the app lists it for the person");
    EXPECT_EQ(err.lines(), lines);
    EXPECT_TRUE(names_in(stage.root).count("4-0.land") == 0 && names_in(stage.root).count("4-0.part") == 0);
    EXPECT_EQ(read(kept), "old bytes");
    EXPECT_EQ(read(with_extension(kept, "txt")), stage_files::kept_note(c.name, c.file, 9, c.paragraph));
    EXPECT_EQ(mode_of(stage.root + "/recovery"), 0700u);
    EXPECT_EQ(mode_of(kept), 0600u);
    // The share is empty because the sort runs before any share stands up. Both 9s match the
    // length of "old bytes", as does the size in the note above.
    EXPECT_EQ(stage.rows(),
              (std::vector<testing::Fields>{{"", std::to_string(c.file), "9", "9", "unlanded", c.name, kept}}));
  }
}

// An intent holds none of the file's bytes, so without its copy there is nothing to land or keep,
// and it goes without a log line. A copy without an intent does hold bytes and must stay where it
// is.
TEST(SortSharedStage, AnIntentWhoseCopyIsGoneIsRemovedAndNothingElseIsTouched) {
  Stage stage;
  write_file(stage.root + "/4-0.land", stage_files::intent_head(kDrive, 1, 2, 3, "a"));
  write_file(stage.root + "/4-1.part", "a copy of a run that may still run");
  pelk::testing::StderrCapture err;
  sort_shared_stage(stage.root, stage.board);
  EXPECT_TRUE(err.lines().empty()) << err.text();
  EXPECT_FALSE(exists(stage.root + "/4-0.land"));
  EXPECT_TRUE(exists(stage.root + "/4-1.part"));
  EXPECT_TRUE(names_in(stage.folder).empty());
}

// Builds the earlier build's note by hand. Its second line alone tells the two kinds apart: with
// kUnknownOutcome the commit got no answer, otherwise the outcome counts as known.
std::string legacy_note(std::string_view name, bool unknown) {
  return "save for " + std::string(name) + " (parent id 5, file id 42, base content version 9)\n" +
         (unknown ? std::string(stage_files::kUnknownOutcome) : std::string("It may be partial.")) + "\n";
}

// A case with `moved` set expects the pair to leave the shared folder and stand in the drive's
// recovery folder. The others expect the copy to stay, its note to read `note_after`, and a row on
// the board.
TEST(SortSharedStage, TheSharedRecoveryFoldersNotesAreMovedKeptOrListed) {
  // File 42, base version 9, parent 5; `true` marks the outcome as unknown, which is what makes
  // the save move.
  const std::string parked_unknown = stage_files::parked_note(kDrive, 42, 9, 5, "r.txt", true, "save for r.txt");
  struct Case {
    const char* what;
    std::string note;
    std::function<void(Stage&)> before;  // what the drive's recovery folder holds beforehand
    std::string moved;                   // the name in the drive's recovery folder; empty: stays
    std::vector<std::string> lines;      // PART, NOTE and MOVED stand for the paths
    std::string note_after;              // the note's text afterwards, when it stays
    std::vector<std::string> row;        // empty: not listed
  };
  // The earlier build's note is rewritten in place to this text; 6 is the length of "parked", the
  // copy's content in every case.
  const std::string kept_legacy = stage_files::kept_note("r.txt", 42, 6, kNamesNoDriveParagraph);
  // In the second case another copy holds 9-9-1-0, so the pair becomes 9-9-1-0-m1. In the third
  // the drive's folder holds only a note with the same text, as a move that ended before its
  // rename leaves it, so the name is used again without a suffix. Known outcomes and kept copies
  // are listed without a log line. A note that cannot be parsed is listed with file id 0 under the
  // note's own file name.
  const Case cases[] = {
      {"a parked save whose commit got no answer",
       parked_unknown,
       nullptr,
       "9-9-1-0.part",
       {"pelkos-smb: moved the save of r.txt parked in the shared stage to MOVED; it is taken up when drive " +
        kDriveText + " is served"},
       "",
       {}},
      {"one whose name is taken in the drive's folder",
       parked_unknown,
       [](Stage& s) { write_file(s.recovery + "/9-9-1-0.part", "another save"); },
       "9-9-1-0-m1.part",
       {"pelkos-smb: moved the save of r.txt parked in the shared stage to MOVED; it is taken up when drive " +
        kDriveText + " is served"},
       "",
       {}},
      {"one whose own note a move left in the drive's folder",
       parked_unknown,
       [&](Stage& s) { write_file(s.recovery + "/9-9-1-0.txt", parked_unknown); },
       "9-9-1-0.part",
       {"pelkos-smb: moved the save of r.txt parked in the shared stage to MOVED; it is taken up when drive " +
        kDriveText + " is served"},
       "",
       {}},
      {"an earlier build's save whose commit got no answer",
       legacy_note("r.txt", true),
       nullptr,
       "",
       {"pelkos-smb: the save of r.txt parked in the shared stage names no drive; it is kept for the person and never "
        "landed on a guess"},
       kept_legacy,
       {"", "42", "6", "6", "unlanded", "r.txt", "PART"}},
      {"a parked save whose outcome is known",
       stage_files::parked_note(kDrive, 42, 9, 5, "r.txt", false, "save for"),
       nullptr,
       "",
       {},
       stage_files::parked_note(kDrive, 42, 9, 5, "r.txt", false, "save for"),
       {"", "42", "6", "6", "unlanded", "r.txt", "PART"}},
      {"an earlier build's save whose outcome is known",
       legacy_note("r.txt", false),
       nullptr,
       "",
       {},
       legacy_note("r.txt", false),
       {"", "42", "6", "6", "unlanded", "r.txt", "PART"}},
      {"a kept copy",
       stage_files::kept_note("r.txt", 42, 6, ""),
       nullptr,
       "",
       {},
       stage_files::kept_note("r.txt", 42, 6, ""),
       {"", "42", "6", "6", "unlanded", "r.txt", "PART"}},
      {"a kept copy of a file the drive no longer has",
       stage_files::kept_note("r.txt", 42, 6, nowhere_to_land_paragraph(42)),
       nullptr,
       "",
       {},
       stage_files::kept_note("r.txt", 42, 6, nowhere_to_land_paragraph(42)),
       {"", "42", "6", "6", "kept", "r.txt", "PART"}},
      {"a note this adapter cannot read",
       "hello\n",
       nullptr,
       "",
       {"pelkos-smb: NOTE is not a note this adapter reads; its save at PART stays for a person, and is listed"},
       "hello\n",
       {"", "0", "6", "6", "unlanded", "9-9-1-0.txt", "PART"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoMask mask;
    Stage stage;
    // Removed so that a case without `before` shows the sort creating both the drive's folder and
    // the recovery folder in it.
    std::filesystem::remove_all(stage.folder);
    if (c.before) c.before(stage);
    const std::string part = stage.root + "/recovery/9-9-1-0.part";
    const std::string note = stage.root + "/recovery/9-9-1-0.txt";
    write_file(part, "parked");
    ASSERT_EQ(::chmod(part.c_str(), 0644), 0);
    write_file(note, c.note);
    const std::string moved = c.moved.empty() ? "" : stage.recovery + "/" + c.moved;
    // Puts this run's paths in place of the marks. The search starts again from the front after
    // each replacement, so a path must not itself contain its mark, or the loop would not end.
    auto placed = [&](std::string text) {
      const std::vector<std::pair<std::string, std::string>> marks = {{"PART", part}, {"NOTE", note}, {"MOVED", moved}};
      for (const auto& [mark, path] : marks) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), path);
      }
      return text;
    };

    pelk::testing::StderrCapture err;
    sort_shared_stage(stage.root, stage.board);
    std::vector<std::string> lines;
    for (const std::string& line : c.lines) lines.push_back(placed(line));
    EXPECT_EQ(err.lines(), lines);
    if (!moved.empty()) {
      EXPECT_FALSE(exists(part));
      EXPECT_FALSE(exists(note));
      EXPECT_EQ(read(moved), "parked");
      EXPECT_EQ(read(with_extension(moved, "txt")), c.note);
      EXPECT_EQ(mode_of(stage.recovery), 0700u);
      // When `before` ran, its write had already brought the folder back, so the mode is checked
      // only where the sort had to create it.
      if (!c.before) {
        EXPECT_EQ(mode_of(stage.folder), 0700u);
      }
      EXPECT_EQ(mode_of(moved), 0600u);
      EXPECT_EQ(mode_of(with_extension(moved, "txt")), 0600u);
    } else {
      EXPECT_EQ(read(part), "parked");
      // For the earlier build's save with no answer this is the rewritten note; in the other cases
      // that stay it is the text the note began with.
      EXPECT_EQ(read(note), c.note_after);
    }
    std::vector<testing::Fields> rows;
    if (!c.row.empty()) {
      testing::Fields row;
      for (const std::string& field : c.row) row.push_back(placed(field));
      rows.push_back(row);
    }
    EXPECT_EQ(stage.rows(), rows);
  }
}

TEST(SortSharedStage, ANoteWhoseCopyIsGoneIsRemoved) {
  Stage stage;
  const std::string note = stage.root + "/recovery/9-9-1-0.txt";
  // With its copy present this note would be listed, as the kept copy case above shows. Without
  // the copy there are no bytes to offer, so it is removed with neither a row nor a log line.
  write_file(note, stage_files::kept_note("r.txt", 42, 6, ""));
  pelk::testing::StderrCapture err;
  sort_shared_stage(stage.root, stage.board);
  EXPECT_TRUE(err.lines().empty()) << err.text();
  EXPECT_FALSE(exists(note));
  EXPECT_TRUE(stage.rows().empty());
}

}  // namespace
}  // namespace pelk::smb::adapter
