// The sentences, suggestions and checks of Windows names, on the cases where the rules and the
// repair meet: forbidden characters, reserved bases, the ends of a name, the length cap, and the
// file manager's own names.
#include "app/spine/names/windows_name.h"

#include <gtest/gtest.h>

namespace pelk::app::WindowsName {
namespace {

using K = winname::Problem::Kind;

TEST(WindowsName, Suggestions) {
  const struct {
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {"report:final", "reportfinal"},
      {"report\xEF\x80\xA2" "final", "reportfinal"},  // U+F022 stands for the colon
      {"notes.", "notes"},
      {"notes ", "notes"},
      {"a   b", "a b"},
      {"con.txt", "con-1.txt"},
      {"CON", "CON-1"},
      {"Con .log", "Con-1.log"},
      {"::", std::nullopt},
      {"...", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(suggestion(c.name), c.want) << c.name;
  const std::string long_name = std::string(250, 'x') + ".extension";
  auto cut = suggestion(long_name);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 255u);
  EXPECT_TRUE(cut->ends_with(".extension"));
}

TEST(WindowsName, ProblemsAndSentences) {
  EXPECT_EQ(problem("Icon\r", true), std::nullopt);
  EXPECT_EQ(problem("Icon\r", false), (winname::Problem{K::Char, U'\r', {}}));
  EXPECT_EQ(problem(std::string(255, 'a'), true), std::nullopt);
  EXPECT_EQ(problem(std::string(256, 'a'), true)->kind, K::TooLong);
  EXPECT_EQ(problem("a: ", true)->kind, K::Char);  // characters before the end of the name
  EXPECT_EQ(sentence({K::Empty}, Kind::file), "A file name needs at least one letter or number.");
  EXPECT_EQ(sentence({K::Dots}, Kind::folder), "A folder name needs at least one letter or number.");
  EXPECT_EQ(sentence({K::TooLong}, Kind::drive), "A drive name can be up to 255 bytes.");
  EXPECT_EQ(sentence({K::TrailingSpace}, Kind::file), "A file name can\u2019t end with a space, because Windows can\u2019t open it.");
  EXPECT_EQ(sentence({K::TrailingDot}, Kind::file), "A file name can\u2019t end with a dot, because Windows can\u2019t open it.");
  EXPECT_EQ(check("notes", Kind::file), std::nullopt);
  EXPECT_EQ(check("Icon\r", Kind::file), std::nullopt);
  EXPECT_EQ(check("::", Kind::file), "\u201C:\u201D can\u2019t be used in a file name, because Windows can\u2019t open it.");
}

// The clause of a notice about a name already refused, for every kind of problem.
TEST(WindowsName, ReasonsForRefusedNames) {
  const struct {
    std::optional<winname::Problem> problem;
    std::string want;
  } cases[] = {
      {winname::Problem{K::Char, U':', {}}, "\u201C:\u201D can\u2019t be used in file names because Windows can\u2019t open them."},
      {winname::Problem{K::Char, U'\x01', {}},
       "an invisible control character can\u2019t be used in file names because Windows can\u2019t open them."},
      {winname::Problem{K::Char, U'\x7F', {}},
       "an invisible control character can\u2019t be used in file names because Windows can\u2019t open them."},
      {winname::Problem{K::Reserved, 0, "LPT\u00B3"}, "\u201CLPT\u00B3\u201D is a name Windows keeps for itself."},
      {winname::Problem{K::TrailingSpace}, "names can\u2019t end with a space because Windows can\u2019t open them."},
      {winname::Problem{K::TrailingDot}, "names can\u2019t end with a dot because Windows can\u2019t open them."},
      {winname::Problem{K::TooLong}, "the name is longer than Windows allows."},
      {winname::Problem{K::Empty}, "Windows can\u2019t open that name."},
      {winname::Problem{K::Dots}, "Windows can\u2019t open that name."},
      {std::nullopt, "Windows can\u2019t open that name."},
  };
  for (const auto& c : cases) EXPECT_EQ(reason(c.problem), c.want) << c.want;
  // The private-use colon is explained as the colon it stands for.
  EXPECT_EQ(reason(problem("a\xEF\x80\xA2" "b", true)), reason(winname::Problem{K::Char, U':', {}}));
}

}  // namespace
}  // namespace pelk::app::WindowsName
