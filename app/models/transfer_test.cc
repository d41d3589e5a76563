// The transfer rows' readers on replies written by the daemon's own record writers and on boards
// written by the SMB server's writer; how the rows merge, are measured and add up.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/landings_board.h"
#include "app/models/presence_answer.h"
#include "app/models/transfer.h"
#include "app/models/transfer_rows.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "platform/desktop/app_log.h"
#include "smb/adapter/board/landings_format.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// Layout of the reply: a 32-bit row count, the rows, then the raw stop bytes with no count of
// their own. The decoder can judge that tail by its length alone.
Bytes transfersReply(const std::vector<wire::Transfer>& rows, const std::vector<uint8_t>& stops) {
  Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const wire::Transfer& r : rows) wire::put_transfer(out, r);
  out.insert(out.end(), stops.begin(), stops.end());
  return out;
}

// A stopped download with 800 bytes to fetch and a complete file with 300 bytes owed. The
// MergedRows test matches its landings against these ids and names, so changing them here changes
// that test as well.
const std::vector<wire::Transfer> kTwoRows = {
    {"Work", 7, 1000, 200, 0, kStoppedKeptOffline, "/Movies/a.mov"},
    {"Work", 9, 500, 500, 300, 0x10, "/b.txt"},
};

TEST(DecodeTransfers, RowsAndTheirStopReasons) {
  // Four zero bytes are a count of 0: a valid reply without rows, not a failure.
  auto none = decodeTransfers(Bytes(4, 0));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // A reply with no tail is valid and leaves stop empty in both rows.
  auto plain = decodeTransfers(transfersReply(kTwoRows, {}));
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->size(), 2u);
  Transfer first{"Work", 7, 1000, 200, 0, kStoppedKeptOffline, "/Movies/a.mov", std::nullopt, std::nullopt,
                 std::nullopt, false};
  EXPECT_EQ((*plain)[0], first);
  EXPECT_FALSE((*plain)[1].stop);

  // One byte per row, in row order. The 0 must arrive as a value of 0, distinct from the empty
  // stop of a reply without a tail.
  auto stopped = decodeTransfers(transfersReply(kTwoRows, {3, 0}));
  ASSERT_TRUE(stopped);
  EXPECT_EQ((*stopped)[0].stop, std::optional<uint8_t>(3));
  EXPECT_EQ((*stopped)[1].stop, std::optional<uint8_t>(0));

  // Any other tail, a cut row or a short count fails the whole reply.
  EXPECT_FALSE(decodeTransfers(transfersReply(kTwoRows, {1})));
  EXPECT_FALSE(decodeTransfers(transfersReply(kTwoRows, {1, 2, 3})));
  // One byte short, so the last row cannot be read in full; the intact first row is not handed out
  // either.
  Bytes cut = transfersReply(kTwoRows, {});
  cut.pop_back();
  EXPECT_FALSE(decodeTransfers(cut));
  EXPECT_FALSE(decodeTransfers(Bytes(3, 0)));
  Bytes promised;
  // Promises 4,294,967,295 rows with no byte behind them. The decoder has to fail on the missing
  // bytes and cannot take the count at its word.
  wire::put_u32(promised, 0xFFFFFFFF);
  EXPECT_FALSE(decodeTransfers(promised));
}

TEST(DecodeTransfers, RepairsTextThatIsNotUTF8) {
  // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte character that is cut off here. Each
  // becomes one U+FFFD and the row survives, so a badly encoded name does not hide a transfer.
  auto rows = decodeTransfers(transfersReply({{"W\xFF", 1, 1, 0, 0, 0, "/a\xC3"}}, {}));
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0].drive, "W\uFFFD");
  EXPECT_EQ((*rows)[0].path, "/a\uFFFD");
}

// Written field by field, in the same order as the UploadFromElsewhere initialiser in the test
// below. With `trailing` set, one byte follows the last record.
Bytes elsewhereReply(uint8_t state, bool trailing = false) {
  Bytes out;
  wire::put_u32(out, 1);
  wire::put_text(out, "Work");
  wire::put_u64(out, 12);
  wire::put_u64(out, 4000);
  wire::put_u64(out, 1000);
  wire::put_u8(out, state);
  wire::put_u64(out, 2500);
  wire::put_text(out, "Studio computer");
  wire::put_text(out, "/cut.mov");
  wire::put_text(out, "Studio computer is uploading cut.mov");
  if (trailing) wire::put_u8(out, 0);
  return out;
}

TEST(DecodeUploadsElsewhere, RecordsEndExactlyAtTheReply) {
  auto list = decodeUploadsElsewhere(elsewhereReply(1));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  // State byte 1 reads as stalled.
  EXPECT_EQ((*list)[0], (UploadFromElsewhere{"Work", 12, 4000, 1000, UploadFromElsewhere::State::stalled, 2500,
                                             "Studio computer", "/cut.mov", "Studio computer is uploading cut.mov"}));
  EXPECT_EQ((*list)[0].identity(), "Work/12");
  // An unknown state byte fails the whole reply; the record is not skipped or given a default
  // state.
  EXPECT_FALSE(decodeUploadsElsewhere(elsewhereReply(3)));
  EXPECT_FALSE(decodeUploadsElsewhere(elsewhereReply(0, true)));
  EXPECT_FALSE(decodeUploadsElsewhere(Bytes(3, 0)));
  EXPECT_TRUE(decodeUploadsElsewhere(Bytes(4, 0))->empty());
}

Bytes presenceReply(uint8_t known, const std::vector<wire::HeldFile>& rows) {
  Bytes out;
  wire::put_u8(out, known);
  wire::put_text(out, "");
  wire::put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const auto& r : rows) wire::put_held_file(out, r);
  return out;
}

// Three outcomes are told apart: a reply that does not decode keeps the last answer, a failed call
// clears it, and a good reply with no rows replaces it with an empty one.
TEST(PresenceAnswerDecode, KeepingTheLastAnswer) {
  std::vector<std::string> lines;
  // The sink writes into the local `lines`, so the previous one has to be put back before this
  // test returns. The checks in between are EXPECT and not ASSERT, since an early return would
  // leave a sink with a dangling reference.
  auto previous = desktop::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  const wire::HeldFile row{"Work", 5, 0, 0, 1'700'000'000'123, "Ada Lovelace", "Studio", "/song.logicx"};
  const PresenceAnswer last = *PresenceAnswer::decode(presenceReply(1, {row}));
  Bytes trailing = presenceReply(1, {row});
  // One byte too many is enough to make the reply undecodable.
  trailing.push_back(0);
  EXPECT_EQ(decodeKeepingLast(trailing, last), last);
  EXPECT_EQ(decodeKeepingLast(Err(DaemonError{DaemonError::notConnected}), last), PresenceAnswer{});
  EXPECT_EQ(decodeKeepingLast(presenceReply(1, {}), last), PresenceAnswer{});
  desktop::setLogSink(std::move(previous));
  // Exactly one line: neither the failed call nor the empty reply logs anything.
  EXPECT_EQ(lines, std::vector<std::string>{"pelkDrive[presence] error: files open elsewhere did not decode (" +
                                            std::to_string(trailing.size()) + " bytes); keeping the last answer"});
}

// Writes the same prepared count, `done`, for every row.
std::string boardOf(const std::vector<std::pair<smb::adapter::BoardKey, smb::adapter::BoardRow>>& rows,
                    uint64_t done) {
  std::string out;
  for (const auto& [key, row] : rows) smb::adapter::append_landings_line(out, key, row, done);
  return out;
}

TEST(Landings, EveryStateTheWriterWritesReadsBack) {
  using smb::adapter::RowState;
  // Paired by index with `read` below; a state added to one array must be added at the same place
  // in the other. Kept and Unlanded both read back as kept, and the last field of the expected
  // LandingLine tells them apart.
  const RowState states[] = {RowState::Finishing, RowState::Waiting, RowState::Full,
                             RowState::Unsure,    RowState::Kept,    RowState::Unlanded};
  const LandingLine::State read[] = {LandingLine::State::finishing, LandingLine::State::waiting,
                                     LandingLine::State::full,      LandingLine::State::unsure,
                                     LandingLine::State::kept,      LandingLine::State::kept};
  std::vector<std::pair<smb::adapter::BoardKey, smb::adapter::BoardRow>> rows;
  for (size_t i = 0; i < 6; ++i) {
    smb::adapter::BoardRow row;
    // Tabs separate the fields of a board line, so one left inside a name would shift the fields
    // after it.
    row.name = "Report\t" + std::to_string(i) + ".pages";  // the writer turns the tab into a space
    row.detail = std::string(smb::adapter::kDaemonNotAnswering);
    row.state = states[i];
    // Sizes and ids differ from row to row, so lines read back in the wrong order would not
    // compare equal.
    row.total = 9000 + i;
    rows.push_back({smb::adapter::BoardKey{"Work share", 40 + i, ""}, std::move(row)});
  }
  const std::vector<LandingLine> lines = parseLandings(boardOf(rows, 1234));
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(lines[i], (LandingLine{"Work share", 40 + i, 9000 + i, 1234, read[i], "Report " + std::to_string(i) + ".pages",
                                     "PELK Drive is not answering", states[i] == RowState::Unlanded}));
  }
}

TEST(Landings, MalformedLinesAreSkipped) {
  // Seven fields: share, file id, size, prepared bytes, state word, name and why.
  const std::string good = "S\t1\t10\t5\tfull\tname\twhy";
  struct Case {
    std::string text;
    size_t lines;
  };
  // A bad line is dropped by itself, as the first case shows with an empty line between two good
  // ones. Bytes that are not UTF-8 drop the whole board instead, good line included. The size of
  // twenty nines is above the 64-bit maximum of 18,446,744,073,709,551,615 and is refused, not
  // wrapped or cut down.
  const Case cases[] = {
      {good + "\n\n" + good + "\n", 2},
      {"S\t1\t10\t5\tfull\tname\n", 0},              // 6 fields
      {"S\tx\t10\t5\tfull\tname\twhy\n", 0},         // a file id that is not a number
      {"S\t1\t1e3\t5\tfull\tname\twhy\n", 0},        // nor a size
      {"S\t1\t10\t-5\tfull\tname\twhy\n", 0},        // nor prepared bytes
      {"S\t1\t10\t5\tlanded\tname\twhy\n", 0},       // an unknown state word
      {"S\t1\t99999999999999999999\t5\tfull\tn\tw\n", 0},
      {good + "\n\xFF\n", 0},                        // a board that is not UTF-8 has no lines
      {good, 1},                                     // no final line feed
  };
  for (const Case& c : cases) EXPECT_EQ(parseLandings(c.text).size(), c.lines) << c.text;
  // What follows the sixth tab belongs to why, further tabs included, so an eighth field is no
  // error.
  auto eight = parseLandings(good + "\tmore\n");
  ASSERT_EQ(eight.size(), 1u);
  EXPECT_EQ(eight[0].why, "why\tmore");
}

TEST(Landings, AMissingBoardHasNoLines) {
  testing::TempDir dir;
  // The file does not exist yet; that gives an empty list and not an error.
  EXPECT_TRUE(readLandings(dir.join("landings")).empty());
  dir.write("landings", "S\t1\t10\t5\tkept\tname\twhy\n");
  ASSERT_EQ(readLandings(dir.join("landings")).size(), 1u);
}

// When a kept copy was saved is read from the copy; nothing else carries it.
TEST(Landings, AKeptCopySaysWhenItWasSavedFromTheCopy) {
  testing::TempDir dir;
  const std::string copy = dir.write("recovery/1-a-0.part", "bytes");
  // The first entry is the access time and the second the modification time. They differ on
  // purpose: the expected 1,800,000,000 shows that the modification time is the one read.
  const struct timespec times[2] = {{1'700'000'000, 0}, {1'800'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  // The third line names a copy that does exist, so its missing time must come from the finishing
  // state and not from a failed lookup.
  dir.write("landings", "S\t1\t5\t5\tunlanded\ta.txt\t" + copy + "\nS\t2\t5\t5\tkept\tb.txt\t" + dir.join("gone.part") +
                            "\nS\t3\t5\t1\tfinishing\tc.txt\t" + copy + "\n");
  const std::vector<LandingLine> lines = readLandings(dir.join("landings"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].savedAt, std::optional<int64_t>(1'800'000'000));
  EXPECT_EQ(lines[1].savedAt, std::nullopt);  // the copy is gone
  EXPECT_EQ(lines[2].savedAt, std::nullopt);  // not a kept copy: its detail is no path
}

LandingLine landing(uint64_t id, const std::string& name, LandingLine::State state, uint64_t size = 100,
                    uint64_t prepared = 40) {
  return LandingLine{"Work share", id, size, prepared, state, name, ""};
}

TEST(MergedRows, ALandingTheDaemonReportsIsShownOnce) {
  std::vector<Transfer> daemon = *decodeTransfers(transfersReply(kTwoRows, {}));
  // The first landing matches the daemon's row 9 by id and name and is dropped. The second has the
  // same id but another name and stays. The third matches row 7 although it has no leading slash,
  // because only the last path component is compared.
  const std::vector<LandingLine> board = {landing(9, "b.txt", LandingLine::State::finishing),
                                          landing(9, "other.txt", LandingLine::State::finishing),
                                          landing(7, "Movies/a.mov", LandingLine::State::kept)};
  const std::vector<Transfer> rows = mergedRows(daemon, board);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], daemon[0]);
  EXPECT_EQ(rows[1], daemon[1]);
  EXPECT_EQ(rows[2].path, "other.txt");
  EXPECT_EQ(rows[2], landingRow(board[1]));
  // The whole 100 bytes are owed although 40 are prepared, since prepared bytes have not left this
  // device's side of the count.
  EXPECT_EQ(rows[2].owed, 100u);
  EXPECT_EQ(rows[2].local, 100u);
  EXPECT_EQ(landingRow(board[2]).owed, 0u);
}

TEST(TransferRows, BytesLeftOwedAndTheSummary) {
  // Owes 150 bytes for a size of 100; both the bytes left and the owed total stop at the size.
  Transfer up{"W", 1, 100, 100, 150, 0, "/u", {}, {}, {}, false};
  Transfer down{"W", 2, 1000, 250, 0, 0, "/d", {}, {}, {}, false};
  // Prepared bytes exceed the size, 2,500 of 2,000, so bytesLeft must give 0 and not wrap below
  // it.
  const Transfer finishing = landingRow(landing(3, "f", LandingLine::State::finishing, 2000, 2500));
  const Transfer kept = landingRow(landing(4, "k", LandingLine::State::kept, 5000));
  EXPECT_EQ(up.bytesLeft(), 100u);
  EXPECT_EQ(down.bytesLeft(), 750u);
  EXPECT_EQ(finishing.bytesLeft(), 0u);
  // 100 for the upload, capped at its size, plus 2,000 for the finishing landing, which counts
  // whole even with nothing left to prepare. The download and the kept landing add nothing.
  EXPECT_EQ(owedBytes({up, down, finishing, kept}), 2100u);
  EXPECT_EQ(summaryLine({up, down, finishing, kept}), "2 up, 2 KB owed \u00B7 1 down");
  EXPECT_EQ(summaryLine({down}), "1 down");
  EXPECT_EQ(summaryLine({kept}), "");
  EXPECT_EQ(summaryLine({}), "");
}

TEST(MeasureRows, ARateNeedsASampleFourSecondsOld) {
  Transfer down{"W", 2, 1000, 0, 0, 0, "/d", {}, {}, {}, false};
  Samples samples;
  struct Step {
    int64_t at;
    uint64_t local;
    std::optional<double> rate;
  };
  // At 4 s the bytes left went from 1,000 to 800, so the rate is 200 / 4 = 50. At 14 s they rise
  // from 300 to 400 and the history starts over, so 17 s is too early and 18 s gives (400 - 200) /
  // 4 = 50. At 50 s the readings from 14, 17 and 18 s are past the window, and measuring begins
  // again.
  const Step steps[] = {
      {0, 0, std::nullopt},
      {3'900'000'000, 100, std::nullopt},
      {4 * kSecond, 200, 50.0},
      {9 * kSecond, 700, 700.0 / 9},
      {14 * kSecond, 600, std::nullopt},  // bytes left grew: started over
      {17 * kSecond, 700, std::nullopt},
      {18 * kSecond, 800, 50.0},
      {50 * kSecond, 800, std::nullopt},  // every earlier sample is older than 30 s
      {54 * kSecond, 800, 0.0},           // measured, nothing moved
  };
  for (const Step& s : steps) {
    std::vector<Transfer> rows = {down};
    rows[0].local = s.local;
    // The answer replaces the old samples; without handing it to the next step no reading would
    // grow old enough for a rate.
    samples = measureRows(rows, samples, s.at, true);
    EXPECT_TRUE(rows[0].sessionEnded);
    if (s.rate) {
      ASSERT_TRUE(rows[0].bytesPerSecond) << s.at;
      EXPECT_DOUBLE_EQ(*rows[0].bytesPerSecond, *s.rate) << s.at;
    } else {
      EXPECT_FALSE(rows[0].bytesPerSecond) << s.at;
    }
  }
  // A poll that no longer lists W/2 drops its history, so the map does not grow with transfers
  // that are gone.
  std::vector<Transfer> other = {Transfer{"W", 3, 1, 0, 0, 0, "/o", {}, {}, {}, false}};
  samples = measureRows(other, samples, 60 * kSecond, false);
  EXPECT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples.count("W/3"), 1u);
}

TEST(TransferRows, LastPathComponent) {
  EXPECT_EQ(lastPathComponent("/a/b.txt"), "b.txt");
  // A slash at the end is ignored; an empty name here would make different folders with the same
  // id look alike in mergedRows.
  EXPECT_EQ(lastPathComponent("a/b/"), "b");
  EXPECT_EQ(lastPathComponent("/"), "/");
  EXPECT_EQ(lastPathComponent("name"), "name");
}

}  // namespace
}  // namespace pelk::app::models
