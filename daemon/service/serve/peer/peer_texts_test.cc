// The texts a peer check reads, taken apart without the files around them: a process's stat line
// (whose command name the process chose) and the trust file's lines.
#include <gtest/gtest.h>

#include <string>

#include "daemon/service/serve/peer/proc_stat.h"
#include "daemon/service/serve/peer/trust_file.h"

namespace pelk::peer {
namespace {

// Fields 4 to 21 hold their own numbers, so `start` lands in field 22; a count off by one would
// read 21 or 0 instead.
std::string stat_line(const std::string& name, const std::string& start) {
  std::string line = "4242 (" + name + ") S";
  for (int field = 4; field <= 21; ++field) line += " " + std::to_string(field);
  return line + " " + start + " 0 0\n";
}

// In the mimicking name, counting from the first ")" would give 19 as field 22. The short text
// ends with 18 in field 21. In the NUL case the last ")" lies behind the NUL, so searching the
// whole text would wrongly find 7.
TEST(ProcStatTest, TheStartTimeIsField22CountedFromTheLastParenthesis) {
  const struct {
    std::string name;
    std::string text;
    std::optional<uint64_t> start;
  } cases[] = {
      {"a plain name", stat_line("bash", "98765"), 98765},
      {"a name that mimics fields", stat_line("x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 666 (", "98765"),
       98765},
      {"parentheses and blanks", stat_line(") (  )", "18446744073709551615"), UINT64_MAX},
      {"no parenthesis", "4242 bash S 1 2 3", std::nullopt},
      {"ends before field 22", "4242 (bash) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", std::nullopt},
      {"blanks where field 22 would be", "4242 (bash) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18  ", std::nullopt},
      {"a NUL ends the text", std::string("4242 (bash) S 1 2 3") + '\0' + stat_line("b", "7"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(start_time_in_stat(c.text), c.start) << c.name;
}

TEST(TrustListTest, LinesAreIdentifierDigestAndAPathThatMayHoldBlanks) {
  const std::string hex(64, 'a');
  // The last line has no newline and its digest is in capitals; both are accepted.
  auto list = parse_trust_list("# the suite\n\ncom.omberlux.pelkos " + hex + " /Applications/PELK Drive.app/x\n" +
                                   "pelkos-smb " + std::string(64, 'B') + " /usr/bin/pelkos-smb",
                               "\"t\"");
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].path, "/Applications/PELK Drive.app/x");
  // Two hex digits make a byte, so 64 of them fill indexes 0 to 31 and this is the last.
  EXPECT_EQ((*list)[0].sha256[31], 0xaa);
  EXPECT_EQ((*list)[1].identifier, "pelkos-smb");
  EXPECT_EQ((*list)[1].sha256[0], 0xbb);

  // In order: no path at all, a blank with nothing after it, 62 digits (31 bytes), and a
  // well-formed line with an unknown identifier. The second case shows that a skipped comment
  // still counts as a line.
  const struct {
    std::string text;
    std::string error;
  } refused[] = {
      {"com.omberlux.pelkos " + hex, "the trust file \"t\" has a malformed line 1"},
      {"#\ncom.omberlux.pelkos " + hex + " ", "the trust file \"t\" has a malformed line 2"},
      {"com.omberlux.pelkos " + hex.substr(2) + " /p", "the trust file \"t\" has a malformed line 1"},
      {"other " + hex + " /p", "the trust file \"t\" names an identifier outside the suite on line 1"},
  };
  for (const auto& c : refused) {
    auto bad = parse_trust_list(c.text, "\"t\"");
    ASSERT_FALSE(bad.ok()) << c.text;
    EXPECT_EQ(bad.error(), c.error);
  }
}

}  // namespace
}  // namespace pelk::peer
