/*
 * Exercises the last-seen record through real files in temporary folders and, for the text form
 * alone, through the formatter and parser directly. The cases cover which lines are accepted,
 * which writes win over an existing record, what happens to leftovers of an earlier write, and
 * that a failed write shows up only as a log line.
 */
#include "daemon/core/durability/snapshot/last_seen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::snapshot {
namespace {

using testing::TempDir;

// 64 digits decode to 32 bytes of 0xaa, the digest the accepted cases expect.
const std::string kHex(64, 'a');

Digest digest_of(uint8_t b) {
  Digest d;
  d.fill(b);
  return d;
}

// Each rejected line breaks one rule of the format. The two large numbers sit on either side of
// the limit: 18446744073709551615 is 2^64 - 1 and is read, one more is refused.
TEST(LastSeen, ReadsOnlyAWellFormedLine) {
  Digest aa = digest_of(0xaa);
  struct Case {
    std::string name;
    std::optional<std::string> file;  // none: no file
    std::optional<LastSeen> want;
  } cases[] = {
      {"no file", std::nullopt, std::nullopt},
      {"the written form", "12 " + kHex + "\n", LastSeen{12, aa}},
      {"a leading plus", "+12 " + kHex, LastSeen{12, aa}},
      {"white space around", "  \n12 " + std::string(64, 'A') + " \n\n", LastSeen{12, aa}},
      {"the largest number", "18446744073709551615 " + kHex, LastSeen{18'446'744'073'709'551'615ULL, aa}},
      {"not a number", "x " + kHex, std::nullopt},
      {"no blank", "12", std::nullopt},
      {"two blanks", "12  " + kHex, std::nullopt},
      {"over 64 bits", "18446744073709551616 " + kHex, std::nullopt},
      {"31 bytes of digest", "12 " + std::string(62, 'a'), std::nullopt},
      {"33 bytes of digest", "12 " + std::string(66, 'a'), std::nullopt},
      {"not hexadecimal", "12 " + std::string(63, 'a') + "g", std::nullopt},
      {"empty", "", std::nullopt},
  };
  // A fresh folder for each case keeps one case's record from being read by the next, which
  // matters for the case without a file.
  for (const Case& c : cases) {
    TempDir dir;
    if (c.file) dir.write("snapshot-head", *c.file);
    EXPECT_EQ(read_last_seen(dir.join("index.sqlite")), c.want) << c.name;
  }
}

// The digest byte 0x0f has a leading zero digit, so a formatter that dropped it would write 32
// digits instead of 64 and fail here. The carriage return checks that trimming takes more than
// blanks and newlines.
TEST(LastSeen, TheLineReadsBackAsWrittenAndATextReadsAsItsFile) {
  const LastSeen seen{18'446'744'073'709'551'615ULL, digest_of(0x0f)};
  std::string hex;
  for (int i = 0; i < 32; ++i) hex += "0f";
  EXPECT_EQ(last_seen_line(seen), "18446744073709551615 " + hex + "\n");
  EXPECT_EQ(parse_last_seen(last_seen_line(seen)), seen);
  EXPECT_EQ(parse_last_seen(" +7 " + kHex + "\r\n"), (LastSeen{7, digest_of(0xaa)}));
  EXPECT_EQ(parse_last_seen("7 " + kHex + " 8"), std::nullopt);
  EXPECT_EQ(parse_last_seen(std::string("7 ") + kHex.substr(1) + "\0"), std::nullopt);
}

// Writes 10, 9, 10 and 11 in turn, each with its own digest, so the digest read back shows which
// write took effect.
TEST(LastSeen, NeverMovesBackwards) {
  TempDir dir;
  const std::string index = dir.join("index.sqlite");
  write_last_seen(index, digest_of(1), 10);
  EXPECT_EQ(read_last_seen(index), (LastSeen{10, digest_of(1)}));
  std::string ones;
  for (int i = 0; i < 32; ++i) ones += "01";
  EXPECT_EQ(*platform::read_file(dir.join("snapshot-head")), "10 " + ones + "\n");
  write_last_seen(index, digest_of(2), 9);
  EXPECT_EQ(read_last_seen(index), (LastSeen{10, digest_of(1)}));
  // An equal generation is not a step backwards, so the later digest replaces the earlier one.
  write_last_seen(index, digest_of(3), 10);
  EXPECT_EQ(read_last_seen(index), (LastSeen{10, digest_of(3)}));
  write_last_seen(index, digest_of(4), 11);
  EXPECT_EQ(read_last_seen(index), (LastSeen{11, digest_of(4)}));
  // The mode is checked after several replacements, since each rename puts a newly created file in
  // place.
  struct stat st{};
  ASSERT_EQ(::stat(dir.join("snapshot-head").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The leftover ".tmp" would make the exclusive create fail if it were not unlinked first, and the
// garbage record must count as no record rather than as a newer one.
TEST(LastSeen, ReplacesATwinLeftBehindAndOverwritesAnUnreadableRecord) {
  TempDir dir;
  dir.write("snapshot-head.tmp", "half a line");
  dir.write("snapshot-head", "garbage");
  write_last_seen(dir.join("index.sqlite"), digest_of(5), 3);
  EXPECT_EQ(read_last_seen(dir.join("index.sqlite")), (LastSeen{3, digest_of(5)}));
  struct stat st{};
  EXPECT_NE(::stat(dir.join("snapshot-head.tmp").c_str(), &st), 0);
}

// The folder "gone" is never created, so opening the temporary file fails; the call returns
// nothing, and the log line is the only sign of it.
TEST(LastSeen, AFailedWriteIsLoggedAndIgnored) {
  TempDir dir;
  const std::string index = dir.join("gone/index.sqlite");
  testing::StderrCapture err;
  write_last_seen(index, digest_of(1), 4);
  const std::string record = dir.join("gone/snapshot-head");
  ASSERT_EQ(err.lines().size(), 1u) << err.text();
  const std::string line = err.lines()[0];
  EXPECT_EQ(line.rfind("pelkos: could not record snapshot generation 4 as last seen at " + record + ": ", 0), 0u)
      << line;
  EXPECT_NE(line.find("No such file or directory; rollback past it will not be detected here"), std::string::npos)
      << line;
  EXPECT_EQ(read_last_seen(index), std::nullopt);
}

}  // namespace
}  // namespace pelk::snapshot
