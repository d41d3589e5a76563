// Clearing every copy of a save that never reached its drive at once, against the SMB server's own
// board: the copies its recovery folder keeps, listed as unlanded, are kept beside (moved with their
// notes into the kept folder, the notes reading as before) or discarded, and the board's tick drops
// their rows; rows of copies whose file left the drive, lines naming files outside a recovery
// folder and links are left alone; at the server's next start, its recovery lists none of the
// copies cleared.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/models/landings_board.h"
#include "app/spine/landings/clear_never_landed.h"
#include "daemon/service/write/stage_files/intent_text.h"
#include "daemon/service/write/stage_files/kept_note.h"
#include "daemon/service/write/stage_files/note.h"
#include "platform/files.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/recovery/recovery_fixture.h"
#include "smb/server/testing/manual_timer_clock.h"
#include "testing/eventually.h"
#include "testing/frame_peer_runner.h"
#include "testing/temp_dir.h"

namespace pelk::app {
namespace {

using namespace std::chrono_literals;
using pelk::testing::eventually;
using smb::adapter::Board;
using smb::adapter::RowState;
namespace stage_files = service::stage_files;

constexpr std::string_view kDrive = "0123456789abcdefghjkmnpqrs";

class ClearNeverLanded : public ::testing::Test {
 protected:
  pelk::testing::TempDir dir{"clear-kept"};
  std::string recovery = dir.join("stage/pqrs/recovery");
  std::string path = dir.join("landings");
  std::shared_ptr<smb::testing::ManualTimerClock> clock = smb::testing::ManualTimerClock::make();
  pelk::testing::LinkRunner runner;
  std::shared_ptr<Board> board = Board::make(path, runner.io().get_executor(), clock);

  // A save parked when its handle ended with it owed, as the server parks one: never replayed.
  std::string parked(const std::string& stem, uint64_t file, const std::string& name, const std::string& bytes) {
    const std::string copy = dir.write("stage/pqrs/recovery/" + stem + ".part", bytes);
    dir.write("stage/pqrs/recovery/" + stem + ".txt",
              stage_files::parked_note(kDrive, file, 3, 1, name, false,
                                       "It may be partial. Nothing will replay it; decide by hand.\n"));
    board->kept("Work", file, name, bytes.size(), copy, RowState::Unlanded);
    return copy;
  }
  // A copy kept because its file left the drive: the person's, but not a save that never landed.
  std::string goneFile(const std::string& stem, uint64_t file, const std::string& name) {
    const std::string copy = dir.write("stage/pqrs/recovery/" + stem + ".part", "gone");
    dir.write("stage/pqrs/recovery/" + stem + ".txt", stage_files::kept_note(name, file, 4, ""));
    board->kept("Work", file, name, 4, copy, RowState::Kept);
    return copy;
  }
  std::vector<LandingLine> lines() { return models::readLandings(path); }
  // Moves the clock to `at` once the tick sleeps until then.
  void tickAt(std::chrono::nanoseconds at) {
    ASSERT_TRUE(clock->await_alarm(at)) << "the tick does not sleep until " << at.count() << " ns";
    clock->advance_to(at);
  }
  bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
  }
};

TEST_F(ClearNeverLanded, EveryUnlandedCopyIsKeptBesideOrDiscardedAndItsRowGoes) {
  struct Case {
    ClearChoice choice;
    bool keptBeside;
  };
  const Case cases[] = {{ClearChoice::keepBeside, true}, {ClearChoice::discard, false}};
  std::chrono::nanoseconds at = 0ns;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keptBeside ? "keep beside" : "discard");
    const std::string tag = c.keptBeside ? "k" : "d";
    // Two saves whose file is not known share file id 0: both are cleared.
    const std::string a = parked("9-" + tag + "a-0", 42, "report.txt", "half a report");
    const std::string b = parked("9-" + tag + "b-0", 0, "draft.odt", "draft");
    const std::string c0 = parked("9-" + tag + "c-0", 0, "notes.md", "notes");
    const std::string kept = goneFile("9-" + tag + "g-0", 77, "old.txt");
    const std::string noteA = platform::read_file(recovery + "/9-" + tag + "a-0.txt").value();
    ASSERT_EQ(lines().size(), 4u);
    EXPECT_EQ(neverLandedCount(lines()), 3u);

    EXPECT_EQ(clearNeverLanded(lines(), c.choice), (Cleared{3, {}}));

    for (const std::string& copy : {a, b, c0}) {
      const std::string stem = platform::last_component(copy.substr(0, copy.size() - 5));
      EXPECT_FALSE(exists(copy)) << copy;
      EXPECT_FALSE(exists(recovery + "/" + stem + ".txt")) << stem;
      EXPECT_EQ(exists(recovery + "/kept/" + stem + ".part"), c.keptBeside) << stem;
      EXPECT_EQ(exists(recovery + "/kept/" + stem + ".txt"), c.keptBeside) << stem;
    }
    if (c.keptBeside) {
      // Kept beside unchanged: the bytes and a note the daemon and the server read as before.
      EXPECT_EQ(platform::read_file(recovery + "/kept/9-ka-0.part").value(), "half a report");
      const std::string moved = platform::read_file(recovery + "/kept/9-ka-0.txt").value();
      EXPECT_EQ(moved, noteA);
      const stage_files::Note read = stage_files::parse_note(moved);
      const auto* note = std::get_if<stage_files::Parked>(&read);
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(note->intent.id, 42u);
      EXPECT_EQ(note->intent.name, "report.txt");
      EXPECT_FALSE(note->intent.unknown);
    }
    // The copy whose file left the drive stays, and so does its row; the others go on the tick.
    EXPECT_TRUE(exists(kept));
    at += 2s;
    tickAt(at);
    ASSERT_TRUE(eventually([&] { return lines().size() == 1u; }));
    EXPECT_EQ(lines().at(0).why, kept);
    EXPECT_FALSE(lines().at(0).neverLanded);
    std::filesystem::remove(kept);
    at += 2s;
    tickAt(at);
    ASSERT_TRUE(eventually([&] { return lines().empty(); }));
  }
}

TEST_F(ClearNeverLanded, LinesNamingNoRecoveryCopyAreLeftAlone) {
  const std::string outside = dir.write("elsewhere/keep.part", "mine");
  std::filesystem::create_directories(recovery);
  ASSERT_EQ(::symlink(outside.c_str(), (recovery + "/9-link-0.part").c_str()), 0);
  const std::string note = dir.write("stage/pqrs/recovery/9-note-0.txt", "kept for you: x\n");
  const std::vector<LandingLine> listed = {
      {"Work", 1, 4, 4, LandingLine::State::kept, "keep.part", outside, true},
      {"Work", 2, 4, 4, LandingLine::State::kept, "link", recovery + "/9-link-0.part", true},
      {"Work", 3, 4, 4, LandingLine::State::kept, "note", note, true},
      {"Work", 4, 4, 4, LandingLine::State::kept, "relative", "stage/pqrs/recovery/9-x-0.part", true},
  };
  for (ClearChoice choice : {ClearChoice::discard, ClearChoice::keepBeside}) {
    EXPECT_EQ(clearNeverLanded(listed, choice), Cleared{});
  }
  EXPECT_TRUE(exists(outside));
  EXPECT_TRUE(exists(recovery + "/9-link-0.part"));
  EXPECT_TRUE(exists(note));
  EXPECT_FALSE(exists(recovery + "/kept"));
}

TEST_F(ClearNeverLanded, ACopyThatCannotMoveKeepsItsNoteAndTheOthersAreStillCleared) {
  const std::string stuck = parked("9-s-0", 5, "stuck.txt", "stuck");
  const std::string free = parked("9-f-0", 6, "free.txt", "free");
  // The kept folder already holds a copy of that name: it is never replaced.
  dir.write("stage/pqrs/recovery/kept/9-s-0.part", "an older copy");
  const Cleared cleared = clearNeverLanded(lines(), ClearChoice::keepBeside);
  EXPECT_EQ(cleared.cleared, 1u);
  ASSERT_EQ(cleared.failures.size(), 1u);
  EXPECT_TRUE(cleared.failures[0].starts_with("could not keep the copy of stuck.txt (rename ")) << cleared.failures[0];
  EXPECT_TRUE(exists(stuck));
  EXPECT_TRUE(exists(recovery + "/9-s-0.txt"));
  EXPECT_FALSE(exists(recovery + "/kept/9-s-0.txt"));
  EXPECT_EQ(platform::read_file(recovery + "/kept/9-s-0.part").value(), "an older copy");
  EXPECT_FALSE(exists(free));
  EXPECT_TRUE(exists(recovery + "/kept/9-f-0.part"));
}

// What a restarted server lists from the stage's recovery folder: its recovery on a board of its own.
std::vector<LandingLine> listedAtStart(smb::adapter::testing_recovery::Stage& stage, int run) {
  using namespace smb::adapter;
  const std::string path = stage.tmp.join("landings-" + std::to_string(run));
  std::shared_ptr<Board> board = Board::make(path, std::nullopt);
  SaveParts parts{std::make_shared<ScratchPool>(stage.folder, stage.cell),
                  Daemon::make({stage.tmp.join("nowhere.sock"), "work", nullptr, board}),
                  Opens::make(stage.tmp.join("nowhere.sock"), std::nullopt), board, {}};
  EXPECT_EQ(recover_landings(parts, [](const SaveParts&, std::unique_ptr<Scratch>, std::optional<OpenMark>) {}), 0u);
  return models::readLandings(path);
}

TEST(ClearNeverLandedAtTheNextStart, TheServerListsNoneOfTheCopiesCleared) {
  for (ClearChoice choice : {ClearChoice::keepBeside, ClearChoice::discard}) {
    smb::adapter::testing_recovery::Stage stage;
    for (const char* stem : {"9-a-0", "9-b-0"}) {
      smb::adapter::testing_recovery::write_file(stage.recovery + "/" + stem + ".part", "owed bytes");
      smb::adapter::testing_recovery::write_file(
          stage.recovery + "/" + stem + ".txt",
          stage_files::parked_note(kDrive, 40, 3, 1, stem, false,
                                   "It may be partial. Nothing will replay it; decide by hand.\n"));
    }
    // Each start lists them again, until the person clears them.
    ASSERT_EQ(listedAtStart(stage, 1).size(), 2u);
    const std::vector<LandingLine> listed = listedAtStart(stage, 2);
    ASSERT_EQ(neverLandedCount(listed), 2u);
    EXPECT_EQ(clearNeverLanded(listed, choice).cleared, 2u);
    EXPECT_TRUE(listedAtStart(stage, 3).empty());
    EXPECT_EQ(smb::adapter::testing_recovery::names_in(stage.recovery + "/kept").size(),
              choice == ClearChoice::keepBeside ? 4u : 0u);
  }
}

}  // namespace
}  // namespace pelk::app
