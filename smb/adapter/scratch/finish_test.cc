// How a scratch copy ends: removed when nothing is owed, left beside its intent, or parked in the
// recovery folder with a note the daemon reads as owing the save; and the bytes always somewhere
// the message names.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <variant>
#include <vector>

#include "daemon/service/write/stage_files/intent.h"
#include "daemon/service/write/stage_files/note.h"
#include "daemon/service/write/stage_files/owes.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/scratch.h"
#include "smb/adapter/scratch/scratch_fixture.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_scratch;
namespace stage_files = service::stage_files;

// The fixture for what happens to a scratch copy when its handle goes: most tests set `owed` and
// `outcome_unknown` by hand, end the handle with `s.reset()`, and then look at the disk, the note
// and the log.
class FinishTest : public PoolTest {
 protected:
  // The recovery slot n of the copy at path.
  std::string slot(const std::string& path, int n, std::string_view extension) const {
    // Works from the text of the path alone, so it can be asked after the copy is gone. For a copy
    // "x.part", slot 1 and ".txt" it gives "{process id}-x-1.txt" in the recovery folder.
    return recovery + "/" + pid_text() + "-" + std::filesystem::path(path).stem().string() + "-" + std::to_string(n) +
           std::string(extension);
  }
};

TEST_F(FinishTest, WhatStaysOfACopyAtItsEnd) {
  // The fourth combination, owed with no intent, is not in this table because it ends in the
  // recovery folder; the next test covers it.
  struct Case {
    const char* what;
    bool owed;
    bool intent;
    bool copy_stays;
    bool intent_stays;
    bool left_at_line;
  };
  const Case cases[] = {
      {"nothing owed, no intent", false, false, false, false, false},
      {"nothing owed, an intent written", false, true, false, false, false},
      {"owed, an intent written", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Share here;
    auto s = here.copy();
    // The path is taken while the handle lives; after `s.reset()` there is nothing left to ask.
    const std::string path = s->path();
    const std::string land = intent_path(path);
    if (c.intent) {
      ASSERT_TRUE(make_safe(*s, false).ok());
    }
    // Set after make_safe, so the value the handle ends with is the one the case names.
    s->owed = c.owed;
    // Capturing starts just before the end, so the comparison of whole lines below sees only what
    // ending the handle says, and one line too many fails the case.
    testing::StderrCapture err;
    s.reset();
    EXPECT_EQ(exists(path), c.copy_stays);
    EXPECT_EQ(exists(land), c.intent_stays);
    // Parking would have made this folder. None of the three cases parks: the copy is either
    // removed or left where it was.
    EXPECT_FALSE(exists(here.recovery));
    const std::string left_at =
        "pelkos-smb: the save of report.txt had not landed when its handle ended; it is left at " + path +
        " and the next start lands it";
    EXPECT_EQ(err.lines(), c.left_at_line ? std::vector<std::string>{left_at} : std::vector<std::string>{});
  }
}

TEST_F(FinishTest, AnOwedSaveWithoutAnIntentIsParkedWithANoteTheDaemonReads) {
  // The line feed in the name is checked in three forms below: a space in the note's sentence, a
  // written-out \n in the log line, and the unchanged character in the parsed intent.
  auto s = copy("weekly\nreport.txt", "the bytes");
  const std::string path = s->path();
  s->owed = true;
  testing::StderrCapture err;
  s.reset();

  const std::string part = slot(path, 0, ".part");
  const std::string note = slot(path, 0, ".txt");
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(read(part), "the bytes");
  const std::string text = read(note);
  // The match begins with the blank line that parts the fields the daemon reads from the sentences
  // meant for a person.
  EXPECT_NE(text.find("\n\nsave for weekly report.txt (parent id 5, file id 42, base content version 7)\n"
                      "the handle ended with the save still owed, so it was never committed.\n"
                      "It may be partial. Nothing will replay it; decide by hand.\n"),
            std::string::npos)
      << text;
  // Parsing with the daemon's own reader ties the two sides together: a change to the note's
  // layout that the reader does not follow fails here.
  auto parsed = stage_files::parse_note(text);
  ASSERT_TRUE(std::holds_alternative<stage_files::Parked>(parsed)) << text;
  const stage_files::Intent& intent = std::get<stage_files::Parked>(parsed).intent;
  EXPECT_EQ(intent.drive, std::optional<std::string>(kDrive));
  EXPECT_EQ(intent.id, 42u);
  EXPECT_EQ(intent.version, 7u);
  EXPECT_EQ(intent.parent, 5u);
  EXPECT_EQ(intent.name, "weekly\nreport.txt");
  EXPECT_FALSE(intent.unknown);
  // Both the file id and the drive must match for the note to owe a save; changing either one
  // alone turns the answer to false.
  EXPECT_TRUE(stage_files::owes(note, 42, kDrive));
  EXPECT_FALSE(stage_files::owes(note, 43, kDrive));
  EXPECT_FALSE(stage_files::owes(note, 42, kOtherDrive));
  EXPECT_EQ(err.text(), "pelkos-smb: KEPT a save for weekly\\nreport.txt at " + part +
                            " -- the handle ended with the save still owed, so it was never committed. It may be "
                            "partial. Nothing will replay it; decide by hand.\n");
}

// Only a save parked with its outcome known is shown to whoever lists kept saves: one whose outcome
// is unknown is taken up and landed at the next start.
TEST_F(FinishTest, AParkedSaveNothingWillLandIsToldWithItsSlotAndSize) {
  for (const bool unknown : {false, true}) {
    SCOPED_TRACE(unknown ? "outcome unknown" : "outcome known");
    auto s = copy("report.txt", "the bytes");
    const std::string path = s->path();
    s->owed = true;
    s->outcome_unknown = unknown;
    std::vector<std::tuple<uint64_t, std::string, std::string, uint64_t>> told;
    // The callback runs while `s.reset()` is ending the copy, so it takes values out and keeps no
    // reference to `parked`. Its parameter `slot` hides the fixture's method of that name inside
    // the lambda only.
    s->on_parked = [&](const Scratch& parked, const std::string& slot, uint64_t size) {
      told.emplace_back(parked.file_id.load(), parked.name(), slot, size);
    };
    testing::StderrCapture err;
    const std::string part = slot(path, 0, ".part");
    s.reset();
    // The bytes are parked in both rounds, so an empty `told` below means the save was held back
    // from the callback and not that parking failed.
    ASSERT_EQ(read(part), "the bytes");
    if (unknown) {
      EXPECT_TRUE(told.empty());
    } else {
      // The size is that of the parked bytes: "the bytes" is 9 long.
      EXPECT_EQ(told, (decltype(told){{42, "report.txt", part, 9}}));
    }
    // Clears the first round's slots, so the second round begins with slot 0 free whatever its
    // copy is called.
    std::filesystem::remove_all(recovery);
  }
}

TEST_F(FinishTest, ParkingTakesTheNextFreeSlot) {
  auto s = copy();
  const std::string path = s->path();
  s->owed = true;
  std::filesystem::create_directories(recovery);
  // `tmp.write` takes a path below the temporary folder, so only the file name of the slot is
  // used. A ".part" with no note beside it is enough to take slot 0.
  tmp.write("jkmnpqrs/recovery/" + std::filesystem::path(slot(path, 0, ".part")).filename().string(), "someone's");
  s.reset();
  EXPECT_EQ(read(slot(path, 0, ".part")), "someone's");
  EXPECT_EQ(read(slot(path, 1, ".part")), "hello");
  // The note carries the same slot number as its bytes, 1 here, although "0.txt" was free.
  EXPECT_TRUE(exists(slot(path, 1, ".txt")));
}

TEST_F(FinishTest, WithEverySlotTakenTheBytesStayAndTheLineNamesThem) {
  auto s = copy();
  const std::string path = s->path();
  s->owed = true;
  std::filesystem::create_directories(recovery);
  // Takes each slot from 0 to kRecoverySlots - 1 with an empty ".part", so the search runs to its
  // end without finding one.
  for (int n = 0; n < kRecoverySlots; ++n) {
    tmp.write("jkmnpqrs/recovery/" + std::filesystem::path(slot(path, n, ".part")).filename().string(), "");
  }
  testing::StderrCapture err;
  s.reset();
  // With no slot to move to, the copy is the only place that holds the bytes, so ending the handle
  // must not remove it even though the handle is gone.
  EXPECT_EQ(read(path), "hello");
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: no free recovery slot for report.txt; the bytes are "
                                                  "still at " + path});
}

TEST_F(FinishTest, AnUnknownOutcomeIsParkedByAHardLinkThatKeepsTheCopysName) {
  auto s = copy();
  const std::string path = s->path();
  s->owed = true;
  s->outcome_unknown = true;
  testing::StderrCapture err;
  s.reset();

  const std::string part = slot(path, 0, ".part");
  const std::string note = slot(path, 0, ".txt");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Two links mean that the copy's old name and the slot name the same file. A copy made byte by
  // byte would leave the count at 1.
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(read(part), "hello");
  const std::string text = read(note);
  // "unknown" stands as the last field before the blank line, and it is what makes the parsed
  // intent below report an unsettled outcome.
  EXPECT_NE(text.find("\nunknown\n\nsave for report.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("a commit did not come back with an answer, so whether it landed is UNKNOWN.\n"
                      "The next start asks the drive whether it landed, and lands it if it did not.\n"
                      "The same bytes are also still at " +
                      path +
                      ", which is the name the daemon may\nstill be reading. Deleting only this copy frees nothing; "
                      "delete both,\nand only once no commit for this file is in flight.\n"),
            std::string::npos)
      << text;
  auto parsed = stage_files::parse_note(text);
  ASSERT_TRUE(std::holds_alternative<stage_files::Parked>(parsed));
  EXPECT_TRUE(std::get<stage_files::Parked>(parsed).intent.unknown);
  EXPECT_TRUE(stage_files::owes(note, 42, kDrive));
  // Counts this one line instead of comparing the whole output, so another line beside it does not
  // fail the test.
  EXPECT_EQ(err.count("pelkos-smb: KEPT a save for report.txt at " + part +
                      " -- a commit did not come back with an answer, so whether it landed is UNKNOWN. The next start "
                      "asks the drive whether it landed, and lands it if it did not."),
            1u)
      << err.text();
}

TEST_F(FinishTest, AnUnknownOutcomeWithAnIntentRewritesItAsUnsettled) {
  auto s = copy();
  const std::string path = s->path();
  ASSERT_TRUE(make_safe(*s, false).ok());
  s->owed = true;
  s->outcome_unknown = true;
  testing::StderrCapture err;
  s.reset();

  const std::string land = intent_path(path);
  // Read back after the handle has ended, so this is the intent as a later start finds it on disk.
  // The copy stays under its own name and nothing is parked, since the intent already promises the
  // landing.
  auto intent = stage_files::parse_intent(read(land));
  ASSERT_TRUE(intent.ok()) << intent.error();
  EXPECT_TRUE(intent->unknown);
  EXPECT_EQ(read(path), "hello");
  EXPECT_FALSE(exists(recovery));
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: the save of report.txt had not landed when its handle "
                                                  "ended; it is left at " + path + " and the next start lands it"});
}

TEST_F(FinishTest, AFlagWhoseIntentIsGoneParksTheSaveInsteadOfLeavingItUnpromised) {
  auto s = copy();
  const std::string path = s->path();
  ASSERT_TRUE(make_safe(*s, false).ok());
  // The intent is removed behind the copy's back, while the copy still remembers having written
  // one. Ending has to go by the disk: a copy left here without an intent would have nothing to
  // say that its save is owed.
  ASSERT_EQ(::unlink(intent_path(path).c_str()), 0);
  s->owed = true;
  s.reset();
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(read(slot(path, 0, ".part")), "hello");
}

TEST_F(FinishTest, FinishRunsOnce) {
  auto s = copy();
  const std::string path = s->path();
  s->owed = true;
  // The first call parks into slot 0; `s.reset()` then ends the handle as usual. A second parking
  // would find slot 0 taken and use slot 1, so the missing slot 1 and the silent log show that the
  // later call does nothing.
  s->finish();
  ASSERT_TRUE(exists(slot(path, 0, ".part")));
  testing::StderrCapture err;
  s.reset();
  EXPECT_FALSE(exists(slot(path, 1, ".part")));
  EXPECT_TRUE(err.lines().empty()) << err.text();
}

}  // namespace
}  // namespace pelk::smb::adapter
