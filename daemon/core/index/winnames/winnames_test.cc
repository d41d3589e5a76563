// Names Windows clients cannot carry, and the index's list of live names that break the rules.
#include <gtest/gtest.h>

#include "daemon/core/index/test_support.h"
#include "daemon/core/index/winnames/problem.h"

namespace pelk::winname {
namespace {

// A name with two bad characters, "a/b?", must report the earlier one. "Icon\r" and "._Icon\r"
// pass although a tab in another name is refused, so the carriage return in these Mac icon file
// names is an exception the rules have to keep. Length is tried at its edge: 255 letters pass and
// 256 are too long.
TEST(WindowsNames, FirstProblemFound) {
  using K = Problem::Kind;
  struct Case {
    std::string name;
    std::optional<Problem> expected;
    // Left empty where no problem is expected, and not compared then, because the loop asks for
    // the reason only when a problem was found.
    const char* reason;
  } cases[] = {
      {"", Problem{K::Empty}, "empty"},
      {".", Problem{K::Dots}, "dots"},
      {"..", Problem{K::Dots}, "dots"},
      {"Icon\r", std::nullopt, ""},
      {"._Icon\r", std::nullopt, ""},
      {std::string(255, 'a'), std::nullopt, ""},
      {std::string(256, 'a'), Problem{K::TooLong}, "too_long"},
      {"a:b", Problem{K::Char, ':'}, "character U+003A"},
      {"tab\there", Problem{K::Char, '\t'}, "character U+0009"},
      {"del\x7f", Problem{K::Char, 0x7f}, "character U+007F"},
      {"a/b?", Problem{K::Char, '/'}, "character U+002F"},
      {"name.", Problem{K::TrailingDot}, "trailing_dot"},
      {"name ", Problem{K::TrailingSpace}, "trailing_space"},
      {"con.txt", Problem{K::Reserved, 0, "CON"}, "reserved CON"},
      {"CON .txt", Problem{K::Reserved, 0, "CON"}, "reserved CON"},
      {"Nul", Problem{K::Reserved, 0, "NUL"}, "reserved NUL"},
      {"COM1", Problem{K::Reserved, 0, "COM1"}, "reserved COM1"},
      {"lpt\xC2\xB3.log", Problem{K::Reserved, 0, "LPT\xC2\xB3"}, "reserved LPT\xC2\xB3"},
      {"COM0", std::nullopt, ""},
      {"COM10", std::nullopt, ""},
      {"console.txt", std::nullopt, ""},
      {"caf\xC3\xA9 \xE2\x80\x94 r\xC3\xA9sum\xC3\xA9.pdf", std::nullopt, ""},
      {"a\xEF\x80\xA2" "b", Problem{K::Char, ':'}, "character U+003A"},     // U+F022 stands for ':'
      {"end\xEF\x80\xA9", Problem{K::TrailingDot}, "trailing_dot"},       // U+F029 stands for '.'
      {"x\xEF\x80\x81", Problem{K::Char, 0x01}, "character U+0001"},      // U+F001 stands for U+0001
  };
  for (const Case& c : cases) {
    auto got = problem(c.name);
    EXPECT_EQ(got, c.expected) << c.name;
    if (got) {
      EXPECT_EQ(got->reason(), c.reason) << c.name;
    }
  }
}

// Five live rows break the rules: ids 2, 4, 6, 7 and 9. Id 8 breaks them too but is displaced, so
// it must not be counted.
TEST(WindowsNames, IndexListsLiveBreakersByIdWithTheirPaths) {
  index::test::Drive d;
  index::Index ix = d.open();
  index::test::exec(ix.conn(),
                    "INSERT INTO files (id, parent, name, dir, size) VALUES (2, 0, 'Work:2024', 1, 0), (3, 2, 'fine.txt', 0, 1), "
                    "(4, 2, 'aux.c', 0, 1), (5, 0, 'ok', 1, 0), (6, 5, 'trail.', 0, 1), (7, 5, 'q?', 0, 1), "
                    "(8, 0, 'gone:', 0, 1), (9, 0, 'con', 0, 1);"
                    "UPDATE files SET displaced = 100 WHERE id = 8;");
  // The argument 2 caps the rows returned but not the count: first is still 5, while second holds
  // ids 2 and 4, the lowest of the five.
  auto r = ix.names_to_fix(2);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->first, 5u);
  ASSERT_EQ(r->second.size(), 2u);
  EXPECT_EQ(r->second[0].id, 2);
  EXPECT_EQ(r->second[0].path, "/Work:2024");
  EXPECT_TRUE(r->second[0].dir);
  EXPECT_EQ(r->second[1].id, 4);
  EXPECT_EQ(r->second[1].name, "aux.c");
  // The path carries the folder's own bad name just as it is stored.
  EXPECT_EQ(r->second[1].path, "/Work:2024/aux.c");
  EXPECT_EQ(r->second[1].parent, 2);
}

}  // namespace
}  // namespace pelk::winname
