// What the board writes into the `landings` file: emptied at start, one whole line of seven fields
// per row in key order, the done figure of each save, the states its marks set, its private mode,
// and what a write that fails says and keeps.
#include "smb/adapter/board/board.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "smb/adapter/board/landings_reading.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using testing::Fields;
using testing::Rewritten;
using testing::read_landings;

// A staging record with both counts set, so a test knows which one done() should pick. The guard
// is let go on return, before a board can lock the record to render it.
SharedStager stager_at(uint64_t staged_end, uint64_t commit_progress) {
  auto stager = std::make_shared<Locked<Stager>>(1);
  auto held = stager->lock();
  held->staged_end = staged_end;
  held->commit_progress->raise(commit_progress);
  return stager;
}

// A file that cannot be read gives 0, which never equals the expected 0600. The mask keeps the
// setuid, setgid and sticky bits, so a stray one of those fails the comparison too.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Boards made here have no runtime, so nothing ticks: each change to the file comes from the call
// the test just made, and kept rows may name copies that never existed.
class BoardFile : public ::testing::Test {
 protected:
  pelk::testing::TempDir dir{"board"};
  std::string path = dir.join("landings");

  std::shared_ptr<Board> make() { return Board::make(path, std::nullopt); }
  std::vector<Fields> lines() {
    auto read = read_landings(path);
    // A failed read is reported here and the test goes on with no rows, so callers check the size
    // before they index.
    EXPECT_TRUE(read.has_value()) << "the file is missing or not whole lines of seven fields";
    return read.value_or(std::vector<Fields>{});
  }
  std::string text() { return platform::read_file(path).value_or("<missing>"); }
};

TEST_F(BoardFile, StartsEmptyAndEmptiesAFileLeftByAnEarlierRun) {
  {
    auto board = make();
    EXPECT_EQ(text(), "");
    board->add_landing("Work", 7, "report.mov", 100, stager_at(0, 0));
    ASSERT_EQ(lines().size(), 1u);
  }
  // A second run over the first run's file and a temporary it left behind.
  dir.write("landings.tmp", "Work\t7\t100\t0\tfinishing\thalf");
  // The new board's first write goes through the same temporary name, so the half line left there
  // must be overwritten and then renamed away, not read or appended to.
  auto board = make();
  EXPECT_EQ(text(), "");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(BoardFile, IsPrivateWhateverTheUmaskAndWhateverAnEarlierRunLeft) {
  struct Case {
    const char* left;  // a file an earlier run left, made readable by all
  };
  const Case cases[] = {{nullptr}, {"landings"}, {"landings.tmp"}};
  // Under 022 a file created with the usual 0666 would end up 0644, so a mode left to the umask
  // shows up as a failure.
  const mode_t umask_before = ::umask(022);
  for (const Case& c : cases) {
    // Clears the previous case's file, so each case starts with only the leftover it names.
    std::filesystem::remove(path);
    if (c.left) {
      const std::string left = dir.write(c.left, "old\n");
      ASSERT_EQ(::chmod(left.c_str(), 0644), 0);
    }
    auto board = make();
    EXPECT_EQ(mode_of(path), 0600u) << (c.left ? c.left : "nothing left");
    // A second write replaces the file by a new one through the temporary, so the mode has to be
    // right again and not only on the first write.
    board->kept("Work", 1, "a.txt", 3, "/nowhere/a.txt", RowState::Kept);
    EXPECT_EQ(mode_of(path), 0600u) << (c.left ? c.left : "nothing left");
  }
  ::umask(umask_before);
}

TEST_F(BoardFile, ListsRowsByShareBytesThenFileNumberThenKeptPathComponents) {
  auto board = make();
  // Inserted out of order. Byte order puts "B" before "a" and "z" before "é"; numbers sort 9, 10,
  // 100 (not as text); component order puts "/k/a/z" before "/k/a.b/c" ('.' sorts before '/' as
  // bytes), and the landing's empty path before every kept path.
  board->kept("a", 10, "n", 1, "/k/a.b/c", RowState::Kept);
  // Without a staging record done equals the total; the order does not depend on it.
  board->add_landing("a", 100, "n", 1, nullptr);
  board->kept("a", 10, "n", 1, "/k/a/z", RowState::Kept);
  board->add_landing("é", 1, "n", 1, nullptr);
  board->add_landing("a", 10, "n", 1, nullptr);
  board->add_landing("z", 1, "n", 1, nullptr);
  board->add_landing("B", 500, "n", 1, nullptr);
  board->add_landing("a", 9, "n", 1, nullptr);
  board->kept("", 3, "n", 1, "/stage/x", RowState::Kept);
  std::vector<std::string> order;
  // Field 6 is the detail, which is the path on a kept row and empty on a fresh landing, so these
  // three fields spell out the whole key.
  for (const Fields& f : lines()) order.push_back(f[0] + " " + f[1] + " " + f[6]);
  EXPECT_EQ(order, (std::vector<std::string>{" 3 /stage/x", "B 500 ", "a 9 ", "a 10 ", "a 10 /k/a/z",
                                             "a 10 /k/a.b/c", "a 100 ", "z 1 ", "é 1 "}));
  // The same path spelled with a doubled slash is the same row.
  board->kept("a", 10, "renamed", 2, "/k//a/z", RowState::Kept);
  // Still nine: the tenth insert replaced the row of "/k/a/z" instead of adding one.
  EXPECT_EQ(lines().size(), 9u);
}

TEST_F(BoardFile, ControlCharactersInTextFieldsAreWrittenAsSpaces) {
  struct Case {
    std::string text;
    std::string written;
  };
  // One space per control character, not per run or per byte: "\r\x01" gives two spaces, while the
  // two bytes c2 80 are one character and give one. The lone byte ff is not valid UTF-8 and comes
  // out as U+FFFD.
  const Case cases[] = {
      {"a\tb", "a b"},           {"a\nb", "a b"},
      {"\r\x01x\x1f", "  x "},   {std::string("n\0l", 3), "n l"},
      {"del\x7f", "del "},       {"\xc2\x80" "c1\xc2\x9f", " c1 "},
      {"nb\xc2\xa0sp", "nb\xc2\xa0sp"},  // U+00A0 is not a control character
      {"café ✓", "café ✓"},      {"bad\xff", "bad\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    // The text is also the share, part of the key, so a board carried over would pile up rows from
    // earlier cases; a new one empties the file.
    auto board = make();
    board->add_landing(c.text, 1, c.text, 5, nullptr);
    board->mark(c.text, 1, RowState::Waiting, c.text);
    board->kept(c.text, 2, c.text, 5, "/kept/" + c.text, RowState::Kept);
    const std::vector<Fields> got = lines();
    ASSERT_EQ(got.size(), 2u) << c.written;
    EXPECT_EQ(got[0], (Fields{c.written, "1", "5", "5", "waiting", c.written, c.written}));
    EXPECT_EQ(got[1], (Fields{c.written, "2", "5", "5", "kept", c.written, "/kept/" + c.written}));
  }
}

TEST_F(BoardFile, DoneIsTheFurtherOfStagedAndCommittedButNeverPastTheTotal) {
  struct Case {
    uint64_t staged_end, committed, done;
  };
  // In {10, 70, 70} the commit is ahead of the staged end and wins; {150, 0, 100} and {0, 5000,
  // 100} pass the total on either count and are cut to it.
  const Case cases[] = {{0, 0, 0}, {40, 10, 40}, {10, 70, 70}, {100, 0, 100}, {150, 0, 100}, {0, 5000, 100}};
  auto board = make();
  // The index serves as the file id, and ids sort as numbers, so got[i] is the line of cases[i];
  // the kept row's 99 puts it last.
  for (uint64_t i = 0; i < std::size(cases); ++i) {
    board->add_landing("Work", i, "f", 100, stager_at(cases[i].staged_end, cases[i].committed));
  }
  board->kept("Work", 99, "k", 100, "/kept/k", RowState::Kept);
  const std::vector<Fields> got = lines();
  ASSERT_EQ(got.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got[i][3], std::to_string(cases[i].done)) << "staged " << cases[i].staged_end << ", committed "
                                                        << cases[i].committed;
    EXPECT_EQ(got[i][2], "100");
  }
  EXPECT_EQ(got.back()[3], "100");  // a kept row has it all
}

TEST_F(BoardFile, ACommitFailureChoosesTheStateAndSentenceOfTheLandingRowOnly) {
  struct Case {
    SmbError failure;
    const char* state;
    const char* detail;
  };
  // The two NotFound entries differ on purpose: the io one is a missing socket and reads as not
  // answering, the plain one is a refusal. A timeout also counts as turned down, not as silence.
  const Case cases[] = {
      {SmbError::DiskFull, "full", "this Mac's disk is full"},
      {SmbError::io(SmbError::IoKind::NotFound, "no socket"), "waiting", "PELK Drive is not answering"},
      {SmbError::io(SmbError::IoKind::ConnectionRefused, "refused"), "waiting", "PELK Drive is not answering"},
      {SmbError::io(SmbError::IoKind::TimedOut, "late"), "waiting", "the drive turned it down for now"},
      {SmbError::io(SmbError::IoKind::Other, "daemon refused"), "waiting", "the drive turned it down for now"},
      {SmbError::Sharing, "waiting", "the drive turned it down for now"},
      {SmbError::NotFound, "waiting", "the drive turned it down for now"},
  };
  auto board = make();
  board->add_landing("Work", 4, "movie.mov", 9, nullptr);
  // Same share and file as the landing, differing only in the kept path, so a mark that ignored
  // the path could hit this row.
  board->kept("Work", 4, "movie.mov", 9, "/kept/movie.mov", RowState::Kept);
  // One board serves all cases, so each failure must overwrite the state and sentence the one
  // before it left.
  for (const Case& c : cases) {
    board->waits("Work", 4, c.failure);
    const std::vector<Fields> got = lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (Fields{"Work", "4", "9", "9", c.state, "movie.mov", c.detail})) << c.failure.debug();
    EXPECT_EQ(got[1], (Fields{"Work", "4", "9", "9", "kept", "movie.mov", "/kept/movie.mov"}));
  }
  // A landing that tries again is back to finishing, with no sentence; one whose answer was lost
  // says so.
  board->mark("Work", 4, RowState::Finishing, "");
  EXPECT_EQ(lines()[0], (Fields{"Work", "4", "9", "9", "finishing", "movie.mov", ""}));
  board->mark("Work", 4, RowState::Unsure, kAnswerLost);
  // The sentence is spelled out instead of using kAnswerLost, so a change to the wording the
  // person reads fails here.
  EXPECT_EQ(lines()[0], (Fields{"Work", "4", "9", "9", "unsure", "movie.mov",
                                "Your copy is safe on this device; PELK is finishing it"}));
}

TEST_F(BoardFile, MarksAndDropsOfAFileWithoutALandingRowRewriteTheFileUnchanged) {
  auto board = make();
  board->add_landing("Work", 1, "a", 5, nullptr);
  board->kept("Work", 2, "b", 6, "/kept/b", RowState::Kept);
  const std::string before = text();
  struct Step {
    const char* what;
    std::function<void()> call;
  };
  const Step steps[] = {
      {"mark of another file", [&] { board->mark("Work", 3, RowState::Waiting, "x"); }},
      {"mark of another share", [&] { board->mark("Home", 1, RowState::Waiting, "x"); }},
      {"mark of a file with only a kept row", [&] { board->mark("Work", 2, RowState::Waiting, "x"); }},
      {"waits of another file", [&] { board->waits("Work", 3, SmbError::DiskFull); }},
      {"drop of a file with only a kept row", [&] { board->drop_row("Work", 2); }},
  };
  for (const Step& s : steps) {
    // Taken anew before each call, because equal text alone cannot tell a rewrite from no write at
    // all.
    const Rewritten rewritten(path);
    s.call();
    EXPECT_TRUE(rewritten()) << s.what << " did not rewrite the file";
    EXPECT_EQ(text(), before) << s.what;
  }
}

TEST_F(BoardFile, DroppingALandingLeavesItsKeptRowsAndKeptReplacesTheRowOfItsPath) {
  auto board = make();
  board->add_landing("Work", 1, "a", 5, nullptr);
  board->kept("Work", 1, "a", 5, "/kept/a 1", RowState::Kept);
  board->kept("Work", 1, "a", 5, "/kept/a 2", RowState::Kept);
  // Same share, file and path as the row above, so it takes that row's place with the new name and
  // size.
  board->kept("Work", 1, "a (new)", 8, "/kept/a 2", RowState::Kept);
  // Removes only the row with the empty kept path; both kept rows of the same file stay.
  board->drop_row("Work", 1);
  EXPECT_EQ(lines(), (std::vector<Fields>{{"Work", "1", "5", "5", "kept", "a", "/kept/a 1"},
                                          {"Work", "1", "8", "8", "kept", "a (new)", "/kept/a 2"}}));
}

TEST_F(BoardFile, AFailedWriteIsSaidEachTimeKeepsTheRowsAndTheNextWriteTriesAgain) {
  struct Case {
    const char* what;
    std::function<void(const std::string& folder, const std::string& path)> break_it, mend_it;
  };
  // The two cases fail at different steps. Without the folder the temporary cannot be created;
  // with a folder at the path the temporary can be written but not renamed over it, so it has to
  // be removed afterwards.
  const Case cases[] = {
      {"the folder is gone", [](const std::string& folder, const std::string&) { std::filesystem::remove_all(folder); },
       [](const std::string& folder, const std::string&) { std::filesystem::create_directory(folder); }},
      {"a folder stands at the path",
       [](const std::string&, const std::string& path) {
         // The file goes first, since a directory cannot be created where a file stands.
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       [](const std::string&, const std::string& path) { std::filesystem::remove(path); }},
  };
  for (const Case& c : cases) {
    const std::string folder = dir.join(c.what);
    std::filesystem::create_directory(folder);
    const std::string at = folder + "/landings";
    auto board = Board::make(at, std::nullopt);
    board->add_landing("Work", 1, "a", 5, nullptr);
    // Broken only after one good write, so the board already holds a row when the failures begin.
    c.break_it(folder, at);
    pelk::testing::StderrCapture err;
    board->add_landing("Work", 2, "b", 6, nullptr);
    // Changes row 1 while the file cannot take it; the check after mending shows that the change
    // was kept in memory.
    board->mark("Work", 1, RowState::Full, kDiskFull);
    // Stops at the opening bracket because the reason inside it differs from case to case.
    const std::string said = "pelkos-smb: could not list the saves still landing for the app at " + at + " (";
    std::vector<std::string> lines_said;
    for (const std::string& line : err.lines()) {
      if (line.find("pelkos-smb: ") != std::string::npos) lines_said.push_back(line);
    }
    // Two changes, two failed writes, two lines: a repeated failure is not swallowed when a change
    // causes the write.
    ASSERT_EQ(lines_said.size(), 2u) << c.what << ": " << err.text();
    for (const std::string& line : lines_said) {
      EXPECT_EQ(line.rfind(said, 0), 0u) << line;
      EXPECT_TRUE(line.ends_with("); Transfers does not show them")) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(at + ".tmp")) << c.what;
    c.mend_it(folder, at);
    // Changes no row, so whatever reaches the file comes from what the board remembered through
    // the failures.
    board->write();
    EXPECT_EQ(read_landings(at), (std::vector<Fields>{{"Work", "1", "5", "5", "full", "a", "this Mac's disk is full"},
                                                      {"Work", "2", "6", "6", "finishing", "b", ""}}))
        << c.what;
    // The count is still two, so the write that succeeded said nothing.
    EXPECT_EQ(err.count("could not list"), 2u) << c.what;
  }
}

}  // namespace
}  // namespace pelk::smb::adapter
