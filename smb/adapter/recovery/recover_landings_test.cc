// Resuming a share's owed saves at stand-up: nothing without a drive, intents oldest first and
// rebuilt as their handle left them, the staging session reusable only when the intent recorded
// it, what stays and what goes when a save cannot be resumed, and the recovery folder's notes
// taken up (and resumed in the same call) or listed for the person.
#include "smb/adapter/recovery/recover_landings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "daemon/service/write/stage_files/kept_note.h"
#include "daemon/service/write/stage_files/note.h"
#include "daemon/service/write/stage_files/owes.h"
#include "smb/adapter/recovery/cut_off.h"
#include "smb/adapter/recovery/recovery_fixture.h"
#include "smb/adapter/scratch/copy_label.h"
#include "smb/adapter/scratch/keep_aside.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_recovery;

// Owned strings, so the expected messages can be built with + from literals.
const std::string kDriveText(kDrive);
const std::string kOtherText(kOtherDrive);

// The exact log line for one resumed save. Tests compare whole lists of lines, so the order of
// these lines also proves the order of resuming.
std::string resuming(std::string_view name) {
  return "pelkos-smb: resuming the save of " + std::string(name) +
         " that an earlier run answered at CLOSE and had not landed";
}

// Reads through the scratch's own descriptor, not by path, so a match shows that the rebuilt copy
// is open on the right file. At most 64 bytes are read, which bounds the contents a test may use,
// and a failed read gives an empty string.
std::string bytes_of(const Scratch& scratch) {
  std::string out(64, '\0');
  auto n = platform::pread_full(scratch.file().get(), out.data(), out.size(), 0, scratch.path());
  out.resize(n.ok() ? *n : 0);
  return out;
}

// The stage is built with an empty drive. Besides two intents it holds a parked save with an
// unknown outcome, the kind that a share knowing its drive would take up, so the test also shows
// that the recovery folder is not worked on. The message counts only the 2 intents.
TEST(RecoverLandings, AShareThatDoesNotKnowItsDriveResumesNothing) {
  Stage stage("");
  stage.intent("1-0", 11, "a.txt");
  stage.intent("1-1", 12, "b.txt");
  write_file(stage.recovery + "/1-1-2-0.part", "parked");
  write_file(stage.recovery + "/1-1-2-0.txt", stage_files::parked_note(kDrive, 13, 1, 5, "c.txt", true, "save for"));
  const auto before = names_in(stage.folder);
  pelk::testing::StderrCapture err;
  EXPECT_EQ(stage.recover(), 0u);
  EXPECT_TRUE(stage.handed.empty());
  EXPECT_EQ(err.lines(), std::vector<std::string>{
                             "pelkos-smb: work: this share does not know which drive it serves, so the 2 save(s) owed "
                             "in " +
                             stage.folder +
                             " are NOT resumed here; each waits for a start that serves its own "
                             "drive"});
  // A take-up would have added "1-1-2-0.part" and its ".land" here and emptied the recovery
  // folder, so both listings are checked.
  EXPECT_EQ(names_in(stage.folder), before);
  EXPECT_EQ(names_in(stage.recovery).size(), 2u);

  // With nothing owed there is nothing to say.
  Stage quiet("");
  // A second capture starts empty, so the line logged by the first stage cannot be mistaken for
  // one from this stage.
  pelk::testing::StderrCapture none;
  EXPECT_EQ(quiet.recover(), 0u);
  EXPECT_TRUE(none.lines().empty()) << none.text();
}

// Two saves are set up so that each wrong sort key gives the wrong order: by name "1-0" comes
// before "1-1", and by intent time 10 comes before 20, and both would put the newer save first.
// Only the copies' times put "older.txt" first. The rest checks the state of the rebuilt scratch
// and what the share registered for it.
TEST(RecoverLandings, IntentsResumeOldestFirstAsTheirHandleLeftThem) {
  Stage stage;
  const std::string newer = stage.intent("1-0", 11, "newer.txt", "new bytes");
  const std::string older = stage.intent("1-1", 12, "older.txt", "old bytes");
  // The copies' last writes say which save was made first; the intents' own times do not (an
  // intent is rewritten when an answer is lost, and again when it is settled).
  set_mtime(newer + ".part", 20);
  set_mtime(older + ".part", 10);
  set_mtime(newer + ".land", 10);
  set_mtime(older + ".land", 20);
  // A landing of file 12 this process still knows: the resumed save waits behind it.
  auto earlier = std::make_shared<Landing>("elsewhere", 3);
  (*stage.parts.link->landings().lock())[12].push_back(earlier);

  pelk::testing::StderrCapture err;
  EXPECT_EQ(stage.recover(), 2u);
  // The order of the lines is part of the check: older first, although its intent was written
  // later.
  EXPECT_EQ(err.lines(), (std::vector<std::string>{resuming("older.txt"), resuming("newer.txt")}));
  ASSERT_EQ(stage.handed.size(), 2u);

  const Scratch& first = *stage.handed[0].scratch;
  EXPECT_EQ(first.path(), older + ".part");
  EXPECT_EQ(first.name(), "older.txt");
  EXPECT_EQ(first.parent(), 5u);
  EXPECT_EQ(first.file_id.load(), 12u);
  EXPECT_EQ(first.base_version.load(), 112u);
  EXPECT_EQ(first.drive(), kDriveText);
  EXPECT_EQ(first.recovery(), stage.recovery);
  EXPECT_EQ(bytes_of(first), "old bytes");
  // An intent on disk means that the save was answered and is still owed, so the scratch must come
  // back dirty and owed with its intent marked as written. The outcome is known here because the
  // intent has no unknown line.
  EXPECT_TRUE(first.owed.load());
  EXPECT_TRUE(first.intent_written.load());
  EXPECT_TRUE(first.dirty()->load());
  EXPECT_TRUE(first.told_saving.load());
  EXPECT_FALSE(first.outcome_unknown.load());
  EXPECT_EQ(first.opens, stage.parts.opens);
  // The landing was filed under file 12 only, so the save of file 11 has nothing to wait for.
  EXPECT_EQ(first.earlier_landing, earlier);
  EXPECT_EQ(stage.handed[1].scratch->earlier_landing, nullptr);
  EXPECT_EQ(stage.handed[1].scratch->path(), newer + ".part");

  // Registered as the files' writers, so listings show the copies' lengths.
  ASSERT_TRUE(first.writing.has_value());
  {
    // The lock lives only in this block, so it is released before the later checks use the share's
    // parts again.
    auto writers = stage.parts.link->open_writers().lock();
    ASSERT_EQ(writers->count(12), 1u);
    EXPECT_EQ(writers->at(12).scratch_path, older + ".part");
    EXPECT_EQ(writers->at(12).dirty, first.dirty());
    EXPECT_EQ(writers->count(11), 1u);
  }
  // Reported saving and open for writing; the landing holds the write mark.
  ASSERT_TRUE(stage.handed[0].mark.has_value());
  // The mark holds only the write mode, while the opens table shows write and saving together. The
  // saving state is therefore reported apart from the mark that the landing will own.
  EXPECT_EQ(stage.handed[0].mark->file(), 12u);
  EXPECT_EQ(stage.handed[0].mark->mode(), kOpenWrite);
  EXPECT_EQ(open_modes(*stage.parts.opens),
            (std::map<uint64_t, uint8_t>{{11, kOpenWrite | kOpenSaving}, {12, kOpenWrite | kOpenSaving}}));
  // Nothing moved: the intents stay until their saves land.
  EXPECT_TRUE(exists(older + ".land"));
  EXPECT_TRUE(exists(newer + ".land"));
}

// Two saves of one file whose copies were last written within one tick of the file-system clock:
// the run's numbering says which came first, whatever the names' order as text and the intents'
// times, so the newer one waits behind the older one and lands after it.
TEST(RecoverLandings, CopiesWrittenInOneTickResumeInTheOrderTheirRunNumberedThem) {
  // Both copies belong to file 12 and get the same time, 10, so only the numbers in their names
  // can decide. As text "7-10" sorts before "7-9", because '1' is less than '9'; as numbers 9
  // comes before 10. The intents' times, 10 and 30, also point the wrong way.
  Stage stage;
  const std::string later = stage.intent("7-10", 12, "plan.txt", "later bytes");
  const std::string earlier = stage.intent("7-9", 12, "plan.txt", "earlier bytes");
  for (const std::string& copy : {later, earlier}) set_mtime(copy + ".part", 10);
  set_mtime(later + ".land", 10);
  set_mtime(earlier + ".land", 30);
  // The hand-over registers each landing, as start_landing does, so the next save can wait for it.
  std::vector<std::shared_ptr<Landing>> landings;
  // Calls recover_landings directly to pass its own hand-over; the landing it registers is what
  // the second save must find.
  ASSERT_EQ(recover_landings(stage.parts,
                             [&](const SaveParts& parts, std::unique_ptr<Scratch> s, std::optional<OpenMark> m) {
                               // The path and the file id are read from the scratch before it is
                               // moved into `handed`, so that move has to stay last.
                               landings.push_back(std::make_shared<Landing>(s->path(), 0));
                               (*parts.link->landings().lock())[s->file_id.load()].push_back(landings.back());
                               stage.handed.push_back({std::move(s), std::move(m)});
                             }),
            2u);
  ASSERT_EQ(stage.handed.size(), 2u);
  EXPECT_EQ(stage.handed[0].scratch->path(), earlier + ".part");
  EXPECT_EQ(stage.handed[0].scratch->earlier_landing, nullptr);
  EXPECT_EQ(stage.handed[1].scratch->path(), later + ".part");
  // The second scratch can know this landing only if it was rebuilt after the first was handed
  // over. Rebuilding every save first and handing them over afterwards would leave this null.
  EXPECT_EQ(stage.handed[1].scratch->earlier_landing, landings[0]);
}

// Each case starts from one good intent and spoils one thing. Nothing may be handed over in any of
// them, and the intent is removed only where the copy no longer exists; elsewhere both files stay
// and the message says where the bytes are.
TEST(RecoverLandings, ASaveThatCannotBeResumedKeepsItsBytesAndOnlyAGoneCopyEndsItsIntent) {
  // `make` spoils the stage once it exists. The copy's path is unknown until then, which is why
  // `reason` carries a placeholder.
  struct Case {
    const char* what;
    std::function<void(Stage&, const std::string& base)> make;
    std::string reason;  // with PART for the copy's path
    bool intent_removed;
  };
  const Case cases[] = {
      {"its copy is gone", [](Stage&, const std::string& base) { std::filesystem::remove(base + ".part"); },
       "its scratch is unreadable: open PART: No such file or directory", true},
      {"another drive's", [](Stage& s, const std::string&) { s.intent("1-0", 11, "a.txt", "bytes", "", kOtherDrive); },
       "it was made on drive " + kOtherText + ", not " + kDriveText + ", and it lands only on its own drive", false},
      {"not an intent", [](Stage&, const std::string& base) { write_file(base + ".land", "pelk-landing 9\n"); },
       "its intent is not one this adapter writes", false},
      {"an intent without its name line",
       [](Stage&, const std::string& base) {
         // Everything from "name " on is cut off, so the lines before it stay readable and the
         // failure is about the name alone.
         const std::string text = read(base + ".land");
         write_file(base + ".land", text.substr(0, text.find("name ")));
       },
       "its intent has no name", false},
      // A copy that is there but cannot be opened still holds the bytes: its intent must stay.
      {"its copy cannot be opened",
       [](Stage&, const std::string& base) {
         // A directory in the copy's place makes the open fail although the path exists. This
         // separates "cannot be opened" from "is gone", which the first case covers.
         std::filesystem::remove(base + ".part");
         std::filesystem::create_directory(base + ".part");
       },
       "its scratch is unreadable: open PART: Is a directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage;
    const std::string base = stage.intent("1-0", 11, "a.txt");
    c.make(stage, base);
    std::string reason = c.reason;
    // Replaces one occurrence, which is enough because no reason in the table holds more than one
    // PART.
    if (auto at = reason.find("PART"); at != std::string::npos) reason.replace(at, 4, base + ".part");
    pelk::testing::StderrCapture err;
    EXPECT_EQ(stage.recover(), 0u);
    EXPECT_TRUE(stage.handed.empty());
    // The two outcomes have different wording: a removed intent is reported as gone, and a kept
    // one as not resumed together with the path of its bytes.
    const std::string line = c.intent_removed
                                 ? "pelkos-smb: the save " + base + ".land cannot be resumed: its scratch is gone (" +
                                       reason + "); its intent is removed"
                                 : "pelkos-smb: could NOT resume the save " + base + ".land (" + reason +
                                       "); its bytes are at " + base + ".part";
    EXPECT_EQ(err.lines(), std::vector<std::string>{line});
    EXPECT_EQ(exists(base + ".land"), !c.intent_removed);
    if (!c.intent_removed) {
      EXPECT_TRUE(exists(base + ".part"));
    }
    // A save that is not resumed must leave no trace in the share: a leftover writer or open mark
    // would show a file as being saved with no landing to clear it.
    EXPECT_TRUE(stage.parts.link->open_writers().lock()->empty());
    EXPECT_TRUE(open_modes(*stage.parts.opens).empty());
  }
}

// Every case resumes the save; only the treatment of the staged prefix differs. The session line
// and the unknown line are independent, so they are tested alone and together.
TEST(RecoverLandings, TheStagedPrefixIsReusableOnlyWhenTheIntentRecordedItsSession) {
  // `extra` is appended to a good intent; `session` and `unknown` say what the rebuilt scratch
  // must show for it.
  struct Case {
    const char* what;
    const char* extra;
    bool session;  // session 0x1f2e staged to 4096
    bool unknown;
  };
  const Case cases[] = {
      {"a session line", "session 1f2e 4096\n", true, false},
      {"no session line", "", false, false},
      {"a malformed session line", "session zz 4096\n", false, false},
      {"an unknown outcome", "unknown\n", false, true},
      {"a session and an unknown outcome", "session 1f2e 4096\nunknown\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage;
    stage.intent("1-0", 11, "a.txt", "bytes", c.extra);
    EXPECT_EQ(stage.recover(), 1u);
    ASSERT_EQ(stage.handed.size(), 1u);
    const Scratch& s = *stage.handed[0].scratch;
    EXPECT_EQ(s.outcome_unknown.load(), c.unknown);
    auto stager = s.stager()->lock();
    // These hold in all cases, even with 4096 bytes staged: the recorded prefix appears only in
    // `staged_end`, and nothing is under way yet.
    EXPECT_EQ(stager->written, 0u);
    EXPECT_EQ(stager->offered_end, 0u);
    EXPECT_FALSE(stager->in_flight);
    // The session number is hexadecimal in the intent and the length decimal: "session 1f2e 4096"
    // gives 0x1f2e and 4096. "zz" is no hexadecimal number, so that case must end in the other
    // branch, like an intent without the line.
    if (c.session) {
      EXPECT_EQ(stager->session, 0x1f2eu);
      EXPECT_EQ(stager->staged_end, 4096u);
      EXPECT_TRUE(stager->started);
      EXPECT_TRUE(stager->usable);
      EXPECT_FALSE(stager->given_up);
      EXPECT_EQ(stager->claim(), (StagingClaim{0x1f2e, StagingVerdict::Reuse}));
    } else {
      // There is still a session number other than 0, so a nonzero session alone does not mean
      // that a staged prefix can be used. The verdict of claim() decides that.
      EXPECT_NE(stager->session, 0u);
      EXPECT_EQ(stager->staged_end, 0u);
      EXPECT_FALSE(stager->usable);
      EXPECT_TRUE(stager->given_up);
      EXPECT_NE(stager->claim().verdict, StagingVerdict::Reuse);
    }
  }
}

// Writes the older form of note, which names no drive. The middle paragraph alone tells an unknown
// outcome from a known one: the last sentence promises a question to the drive in both, so a
// reader must not go by it.
std::string legacy_note(std::string_view name, bool unknown) {
  return "save for " + std::string(name) + " (parent id 5, file id 42, base content version 9)\n" +
         (unknown ? std::string(stage_files::kUnknownOutcome)
                  : std::string("the handle ended with the save still owed, "
                                "so it was never committed.")) +
         "\nThe next start asks the drive whether it landed, and lands it if it did not.\n";
}

// Runs the whole path from parked note to resumed save, once for each form of note. Both notes
// describe the same save, so the intent, the log and the rebuilt scratch must come out the same.
TEST(RecoverLandings, AParkedSaveWhoseCommitGotNoAnswerIsTakenUpAndResumedInTheSameCall) {
  struct Case {
    const char* what;
    std::string note;
  };
  const Case cases[] = {
      {"a parked note", stage_files::parked_note(kDrive, 42, 9, 5, "report.txt", true, "save for report.txt")},
      {"an earlier build's note", legacy_note("report.txt", true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage;
    const std::string parked = stage.recovery + "/77-77-3-0";
    write_file(parked + ".part", "parked bytes");
    // The wider mode is set on purpose, so that the 0600 expected below shows that the take-up
    // narrows it.
    ASSERT_EQ(::chmod((parked + ".part").c_str(), 0644), 0);
    write_file(parked + ".txt", c.note);
    const std::string copy = stage.folder + "/77-77-3-0.part";

    pelk::testing::StderrCapture err;
    // The save counts once, as resumed, though two lines are logged: one for the take-up and one
    // for the resume. The 12 bytes in the first line are the length of "parked bytes".
    EXPECT_EQ(stage.recover(), 1u);
    EXPECT_EQ(err.lines(), (std::vector<std::string>{
                               "pelkos-smb: taking up the save of report.txt (12 bytes) kept in recovery/ because a "
                               "commit of it got no answer: the drive is asked whether it landed, and it lands if it "
                               "did not",
                               resuming("report.txt")}));
    // Neither name may stay behind, or a later start would find the same save both parked and
    // owed.
    EXPECT_TRUE(names_in(stage.recovery).empty());
    EXPECT_EQ(read(copy), "parked bytes");
    // The older note has no drive in it, so the drive in this intent must come from the share that
    // took the save up. The unknown line has to be carried over, since it is what makes the
    // landing ask first.
    EXPECT_EQ(read(stage.folder + "/77-77-3-0.land"),
              stage_files::intent_head(kDrive, 42, 9, 5, "report.txt") + std::string(stage_files::kUnknownLine));
    EXPECT_EQ(mode_of(copy), 0600u);
    EXPECT_EQ(mode_of(stage.folder + "/77-77-3-0.land"), 0600u);

    ASSERT_EQ(stage.handed.size(), 1u);
    const Scratch& s = *stage.handed[0].scratch;
    EXPECT_EQ(s.path(), copy);
    EXPECT_EQ(s.file_id.load(), 42u);
    EXPECT_EQ(s.base_version.load(), 9u);
    EXPECT_TRUE(s.outcome_unknown.load());
  }
}

// No case hands a save over, and in each the parked copy and its note must be unchanged
// afterwards. What differs is whether a line is logged and whether a row is listed. Saves of
// another drive get no row here, whatever their outcome.
TEST(RecoverLandings, RecoveryNotesThatAreNotTakenUpStayAndThePersonsAreListed) {
  // `lines` and `row` hold marks in place of paths, because the paths depend on the stage that is
  // created for each case.
  struct Case {
    const char* what;
    std::string note;
    std::vector<std::string> lines;       // PART and NOTE stand for the paths
    std::vector<std::string> row;         // empty: no row
    bool copy_in_scratch_folder = false;  // a copy an ended run left holds the take-up's name (SLOT: where it goes)
  };
  const Case cases[] = {
      {"another drive's parked save",
       stage_files::parked_note(kOtherDrive, 42, 9, 5, "r.txt", true, "save for"),
       {"pelkos-smb: the save kept at PART was made on drive " + kOtherText + ", not " + kDriveText +
        "; it is not taken up here, and lands only on its own drive"},
       {}},
      {"a parked save whose outcome is known",
       stage_files::parked_note(kDrive, 42, 9, 5, "r.txt", false, "save for"),
       {},
       {"work", "42", "6", "6", "unlanded", "r.txt", "PART"}},
      {"another drive's parked save whose outcome is known",
       stage_files::parked_note(kOtherDrive, 42, 9, 5, "r.txt", false, "save for"),
       {},
       {}},
      {"an earlier build's save whose outcome is known",
       legacy_note("r.txt", false),
       {},
       {"work", "42", "6", "6", "unlanded", "r.txt", "PART"}},
      {"a kept copy",
       stage_files::kept_note("r.txt", 42, 6, "Nowhere."),
       {},
       {"work", "42", "6", "6", "unlanded", "r.txt", "PART"}},
      {"a kept copy of a file the drive no longer has",
       stage_files::kept_note("r.txt", 42, 6, nowhere_to_land_paragraph(42)),
       {},
       {"work", "42", "6", "6", "kept", "r.txt", "PART"}},
      {"a note this adapter cannot read",
       "hello\n",
       {"pelkos-smb: NOTE is not a note this adapter reads; its save at PART stays for a person"},
       {"work", "0", "6", "6", "unlanded", "9-9-1-0.txt", "PART"}},
      {"a take-up whose name is taken",
       stage_files::parked_note(kDrive, 42, 9, 5, "r.txt", true, "save for"),
       {"pelkos-smb: could NOT take up the save of r.txt kept at PART (link PART to COPY: File exists); it stays "
        "there",
        "pelkos-smb: KEPT the save of 9-9-1-0.part at SLOT: a run ended while it was still being written, so it may "
        "be partial; it is never landed on a guess; the app lists it for the person"},
       {"work", "0", "12", "12", "unlanded", "9-9-1-0.part", "SLOT"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage;
    const std::string part = stage.recovery + "/9-9-1-0.part";
    const std::string note = stage.recovery + "/9-9-1-0.txt";
    const std::string copy = stage.folder + "/9-9-1-0.part";
    // A copy set aside gets this process's id before its old stem and a slot number after it:
    // "9-9-1-0" becomes "<pid>-9-9-1-0-0".
    const std::string kept = stage.recovery + "/" + std::to_string(::getpid()) + "-9-9-1-0-0.part";
    write_file(part, "parked");
    write_file(note, c.note);
    if (c.copy_in_scratch_folder) write_file(copy, "another save");
    // Puts the real paths in place of the marks. The search starts from the front after each
    // replacement, so a path must not contain the mark it stands for, or the loop would not end.
    auto placed = [&](std::string text) {
      const std::vector<std::pair<std::string, std::string>> marks = {
          {"PART", part}, {"NOTE", note}, {"COPY", copy}, {"SLOT", kept}};
      for (const auto& [mark, path] : marks) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 4, path);
      }
      return text;
    };
    pelk::testing::StderrCapture err;
    EXPECT_EQ(stage.recover(), 0u);
    std::vector<std::string> lines;
    for (const std::string& line : c.lines) lines.push_back(placed(line));
    EXPECT_EQ(err.lines(), lines);
    EXPECT_TRUE(stage.handed.empty());
    // A failed or refused take-up must leave the bytes and the note as they were, since the next
    // start has only these to go by.
    EXPECT_EQ(read(part), "parked");
    EXPECT_EQ(read(note), c.note);
    // Stays empty for a case without a row, so the comparison also proves that nothing was listed.
    std::vector<testing::Fields> rows;
    if (!c.row.empty()) {
      testing::Fields row;
      for (const std::string& field : c.row) row.push_back(placed(field));
      rows.push_back(row);
    }
    EXPECT_EQ(stage.rows(), rows);
    // The copy that blocked the take-up is itself cut off, so the last step of the same call sets
    // it aside. There must be no ".land" either: it would claim the 12 bytes of "another save" as
    // the parked save of file 42.
    if (c.copy_in_scratch_folder) {
      EXPECT_EQ(read(kept), "another save");
      EXPECT_FALSE(exists(copy));
      EXPECT_FALSE(exists(stage.folder + "/9-9-1-0.land"));
    }
  }
}


// Covers the copies that have neither intent nor note. Two cases must be set aside, with and
// without a label, and two must stay untouched: one whose writer still runs and one whose bytes
// have another name.
TEST(RecoverLandings, ACopyAnEndedRunWasStillWritingIsSetAsideAndListed) {
  const pid_t ended = ended_pid();
  // `stem` starts with a process id, and that id alone decides whether the writer has ended.
  struct Case {
    const char* what;
    std::string stem;
    bool labelled;     // the copy carries the label of its save
    bool second_name;  // another name holds its bytes
    bool kept;
  };
  const Case cases[] = {
      {"a labelled copy", std::to_string(ended) + "-0", true, false, true},
      {"a copy without a label", std::to_string(ended) + "-1", false, false, true},
      {"a copy of a run that still runs", std::to_string(::getpid()) + "-0", true, false, false},
      {"a copy with a second name", std::to_string(ended) + "-2", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage;
    const std::string part = stage.folder + "/" + c.stem + ".part";
    write_file(part, "cut off");
    if (c.labelled) {
      auto fd = platform::open_file(part, O_RDWR, 0);
      // Asserted rather than expected, because the descriptor is used on the next line. The label
      // is read back before recovery runs, so a disk without labels fails here and not later with
      // a puzzling row.
      ASSERT_TRUE(fd.ok());
      label_copy(fd->get(), {42, 9, 5, "report\tdraft.txt"});
      ASSERT_EQ(read_copy_label(part), (CopyLabel{42, 9, 5, "report\tdraft.txt"})) << "this disk keeps labels";
    }
    // The other name lies outside the scratch and recovery folders, so only the link count of the
    // file, now 2, can reveal it.
    if (c.second_name) {
      ASSERT_EQ(::link(part.c_str(), (stage.root + "/elsewhere").c_str()), 0);
    }

    pelk::testing::StderrCapture err;
    EXPECT_EQ(stage.recover(), 0u);
    EXPECT_TRUE(stage.handed.empty()) << "never landed on a guess";
    // Left alone means all three: the bytes still at their old path, no row and no log line.
    if (!c.kept) {
      EXPECT_EQ(read(part), "cut off");
      EXPECT_TRUE(stage.rows().empty());
      EXPECT_EQ(err.lines(), std::vector<std::string>{});
      continue;
    }
    EXPECT_FALSE(exists(part));
    // With stem "<ended>-0" the copy goes to "<running>-<ended>-0-0.part": the process that set it
    // aside comes first.
    const std::string kept = stage.recovery + "/" + std::to_string(::getpid()) + "-" + c.stem + "-0.part";
    EXPECT_EQ(read(kept), "cut off");
    // Drops the 4 letters of "part" but keeps the dot, which gives the ".txt" beside the copy.
    const std::string note_path = kept.substr(0, kept.size() - 4) + "txt";
    const std::string note = read(note_path);
    std::vector<testing::Fields> rows;
    if (c.labelled) {
      // Parked as a save cut off mid-write: the daemon reads it as owing the save of file 42.
      const stage_files::Note read_back = stage_files::parse_note(note);
      // std::get below throws on any other kind of note, so the test must stop here if the kind is
      // wrong.
      ASSERT_TRUE(std::holds_alternative<stage_files::Parked>(read_back)) << note;
      const stage_files::Intent& intent = std::get<stage_files::Parked>(read_back).intent;
      EXPECT_EQ(intent.drive, std::optional<std::string>(kDrive));
      EXPECT_EQ(intent.id, 42u);
      EXPECT_EQ(intent.version, 9u);
      EXPECT_EQ(intent.parent, 5u);
      EXPECT_EQ(intent.name, "report\tdraft.txt");
      // The outcome is known, since the save was never committed. This keeps the next start from
      // taking it up and landing partial bytes.
      EXPECT_FALSE(intent.unknown);
      EXPECT_TRUE(stage_files::owes(note_path, 42, kDrive));
      // The log writes a control character as its escape.
      EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: KEPT a save for report\\tdraft.txt at " + kept +
                                                      " -- a run ended while it was still being written, so it was "
                                                      "never committed. It may be partial. Nothing will replay it; "
                                                      "decide by hand."});
      // The tab in the name has three forms: the note keeps it, the log escapes it and the row
      // shows a space. The 7s match the length of "cut off".
      rows = {{"work", "42", "7", "7", "unlanded", "report draft.txt", kept}};
    } else {
      // Without a label the file is unknown, so the id is 0 and the copy's own file name stands in
      // for the save's name.
      const std::string name = c.stem + ".part";
      EXPECT_EQ(note, stage_files::kept_note(name, 0, 7, kCutOffParagraph));
      EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: KEPT the save of " + name + " at " + kept +
                                                      ": a run ended while it was still being written, so it may be "
                                                      "partial; it is never landed on a guess; the app lists it for "
                                                      "the person"});
      rows = {{"work", "0", "7", "7", "unlanded", name, kept}};
    }
    EXPECT_EQ(stage.rows(), rows);

    // The next start lists it again from its note, and sets nothing aside twice.
    pelk::testing::StderrCapture quiet;
    // The folder now holds only the copy and its note, hence the 2 names. Equal rows show that
    // listing the save again neither drops nor doubles its entry.
    EXPECT_EQ(stage.recover(), 0u);
    EXPECT_EQ(quiet.lines(), std::vector<std::string>{});
    EXPECT_EQ(names_in(stage.recovery).size(), 2u);
    EXPECT_EQ(stage.rows(), rows);
  }
}

}  // namespace
}  // namespace pelk::smb::adapter
