// The sentences, suggestions and checks of Windows names, on the cases where the rules and the
// repair meet: forbidden characters, reserved bases, the ends of a name, the length cap, and the
// file manager's own names.
#include "app/spine/names/windows_name.h"

#include <gtest/gtest.h>

#include "platform/unicode.h"

namespace pelk::app::WindowsName {
namespace {

using K = winname::Problem::Kind;

// Each row isolates one repair step, and the last two lose all their characters, so no suggestion
// may come back.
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
  // 250 letters and a 10-byte extension make 260 bytes. The extension is within the 16-byte limit,
  // so it stays whole and the letters are cut to 245.
  const std::string long_name = std::string(250, 'x') + ".extension";
  auto cut = suggestion(long_name);
  // Must be an ASSERT, since the lines below dereference the optional.
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 255u);
  EXPECT_TRUE(cut->ends_with(".extension"));
}

// Checks the rules and their wording side by side, including the cases where the same name passes
// or fails depending on the exemption.
TEST(WindowsName, ProblemsAndSentences) {
  EXPECT_EQ(problem("Icon\r", true), std::nullopt);
  EXPECT_EQ(problem("Icon\r", false), (winname::Problem{K::Char, U'\r', {}}));
  // The cap is inclusive: 255 bytes pass and 256 do not.
  EXPECT_EQ(problem(std::string(255, 'a'), true), std::nullopt);
  EXPECT_EQ(problem(std::string(256, 'a'), true)->kind, K::TooLong);
  EXPECT_EQ(problem("a: ", true)->kind, K::Char);  // characters before the end of the name
  EXPECT_EQ(sentence({K::Empty}, Kind::file), "A file name needs at least one letter or number.");
  EXPECT_EQ(sentence({K::Dots}, Kind::folder), "A folder name needs at least one letter or number.");
  EXPECT_EQ(sentence({K::TooLong}, Kind::drive), "A drive name can be up to 255 bytes.");
  EXPECT_EQ(sentence({K::TrailingSpace}, Kind::file), "A file name can\u2019t end with a space, because Windows can\u2019t open it.");
  EXPECT_EQ(sentence({K::TrailingDot}, Kind::file), "A file name can\u2019t end with a dot, because Windows can\u2019t open it.");
  EXPECT_EQ(check("notes", Kind::file), std::nullopt);
  // A file kind turns the exemption on, so Finder's own name draws no sentence.
  EXPECT_EQ(check("Icon\r", Kind::file), std::nullopt);
  // Both colons are dropped and nothing remains, so the sentence comes without a "Try" part.
  EXPECT_EQ(check("::", Kind::file), "\u201C:\u201D can\u2019t be used in a file name, because Windows can\u2019t open it.");
}

// Builds test input from a code point, which lets the loops below walk through a range of
// private-use characters.
std::string utf8(char32_t c) {
  std::string out;
  platform::append_utf8(out, c);
  return out;
}

// Pins the mapping that problem and suggestion both rely on. If it shifted by one, a name would be
// explained and repaired for the wrong character.
TEST(WindowsName, PrivateCharactersStandForTheForbiddenOnes) {
  // This range maps by subtracting 0xF000: U+F001 becomes 0x01 and U+F01F becomes 0x1F.
  for (char32_t c = 0xF001; c <= 0xF01F; ++c) {
    EXPECT_EQ(winname::unmapped("a" + utf8(c) + "b"), "a" + utf8(c - 0xF000) + "b") << static_cast<unsigned>(c);
  }
  // The position in this string is the offset from U+F020: U+F020 is the double quote, U+F022 the
  // colon, U+F028 the space and U+F029 the dot. Reordering it changes what the loop expects.
  const std::string stands = "\"*:<>?\\| .";
  for (char32_t c = 0xF020; c <= 0xF029; ++c) {
    EXPECT_EQ(winname::unmapped(utf8(c)), std::string(1, stands[c - 0xF020])) << static_cast<unsigned>(c);
  }
  // U+F000 and U+F02A lie just outside the mapped ranges and must come through unchanged, as must
  // ordinary accented text.
  EXPECT_EQ(winname::unmapped(utf8(0xF000) + utf8(0xF02A) + "caf\u00E9"), utf8(0xF000) + utf8(0xF02A) + "caf\u00E9");
}

// These two build expected values for comparisons of the whole Problem, so the field that does not
// apply must be zero or empty.
winname::Problem character(char32_t c) { return {K::Char, c, {}}; }
winname::Problem reserved(std::string base) { return {K::Reserved, 0, std::move(base)}; }

// Covers which problem wins and where each rule stops. "." and ".." are Dots, but "..." counts as
// a trailing dot. A reserved base is reported in capitals whatever the case typed, and is
// recognised with a space or several extensions after it. COM0, COM10, CONSOLE and ".con" are near
// misses that must pass.
TEST(WindowsName, TheFirstProblemOfEachName) {
  // exempt is set per row because the same name, "._Icon\r", appears both ways and must differ
  // only by that flag.
  const struct {
    std::string name;
    bool exempt;
    std::optional<winname::Problem> want;
  } cases[] = {
      {"", true, winname::Problem{K::Empty}},
      {".", true, winname::Problem{K::Dots}},
      {"..", true, winname::Problem{K::Dots}},
      {"...", true, winname::Problem{K::TrailingDot}},
      {std::string(127, 'a') + "\u00E9", true, std::nullopt},
      {std::string(254, 'a') + "\u00E9", true, winname::Problem{K::TooLong}},  // 256 bytes
      {"a\\b", true, character('\\')},
      {"a/b", true, character('/')},
      {"a*b", true, character('*')},
      {"a?b", true, character('?')},
      {"a\"b", true, character('"')},
      {"a<b", true, character('<')},
      {"a>b", true, character('>')},
      {"a|b", true, character('|')},
      {"report\uF022final", true, character(':')},
      {"tab\there", true, character('\t')},
      {"del\x7F", true, character(0x7F)},
      {"notes\uF028", true, winname::Problem{K::TrailingSpace}},
      {"CON", true, reserved("CON")},
      {"con.txt", true, reserved("CON")},
      {"Con .log", true, reserved("CON")},
      {"prn", true, reserved("PRN")},
      {"aux.tar.gz", true, reserved("AUX")},
      {"Nul", true, reserved("NUL")},
      {"COM1", true, reserved("COM1")},
      {"com9.txt", true, reserved("COM9")},
      {"LPT1", true, reserved("LPT1")},
      {"lpt\u00B9", true, reserved("LPT\u00B9")},
      {"lpt\u00B2.dat", true, reserved("LPT\u00B2")},
      {"lpt\u00B3.dat", true, reserved("LPT\u00B3")},
      {"COM0", true, std::nullopt},
      {"COM10", true, std::nullopt},
      {"CONSOLE", true, std::nullopt},
      {".con", true, std::nullopt},
      {"._Icon\r", true, std::nullopt},
      {"Icon\uF00D", true, std::nullopt},
      {"._Icon\r", false, character('\r')},
  };
  // The name and flag are printed on failure, since the loop reports the same source line for each
  // row.
  for (const auto& c : cases) EXPECT_EQ(problem(c.name, c.exempt), c.want) << c.name << " exempt " << c.exempt;
}

TEST(WindowsName, SentencesNamingTheCharacterOrTheBase) {
  EXPECT_EQ(sentence(reserved("AUX"), Kind::drive),
            "\u201CAUX\u201D is a name Windows keeps for itself, so it can\u2019t be a drive name.");
  EXPECT_EQ(sentence(character(':'), Kind::folder),
            "\u201C:\u201D can\u2019t be used in a folder name, because Windows can\u2019t open it.");
  EXPECT_EQ(sentence(character('\r'), Kind::drive),
            "A drive name can\u2019t hold an invisible control character, because Windows can\u2019t open it.");
  // The suggestion keeps the capitals that were typed and adds "-1" to the base.
  EXPECT_EQ(check("AUX", Kind::drive),
            "\u201CAUX\u201D is a name Windows keeps for itself, so it can\u2019t be a drive name. Try \u201CAUX-1\u201D.");
  // The carriage return is refused for a drive, and dropping it leaves "Icon", which is usable and
  // so is offered.
  EXPECT_EQ(check("Icon\r", Kind::drive),
            "A drive name can\u2019t hold an invisible control character, because Windows can\u2019t open it. Try "
            "\u201CIcon\u201D.");
}

// An empty name, dots and no problem at all share the general clause, so a notice has text in
// those cases too.
TEST(WindowsName, ReasonsOfRefusedNames) {
  const struct {
    std::optional<winname::Problem> problem;
    std::string want;
  } cases[] = {
      {character('?'), "\u201C?\u201D can\u2019t be used in file names because Windows can\u2019t open them."},
      {character(0x01),
       "an invisible control character can\u2019t be used in file names because Windows can\u2019t open them."},
      {character(0x7F),
       "an invisible control character can\u2019t be used in file names because Windows can\u2019t open them."},
      {reserved("LPT1"), "\u201CLPT1\u201D is a name Windows keeps for itself."},
      {winname::Problem{K::TrailingSpace}, "names can\u2019t end with a space because Windows can\u2019t open them."},
      {winname::Problem{K::TrailingDot}, "names can\u2019t end with a dot because Windows can\u2019t open them."},
      {winname::Problem{K::TooLong}, "the name is longer than Windows allows."},
      {winname::Problem{K::Empty}, "Windows can\u2019t open that name."},
      {winname::Problem{K::Dots}, "Windows can\u2019t open that name."},
      {std::nullopt, "Windows can\u2019t open that name."},
  };
  for (const auto& c : cases) EXPECT_EQ(reason(c.problem), c.want);
  // The private-use colon is explained as the colon it stands for.
  EXPECT_EQ(reason(problem("a\uF022b", true)), reason(character(':')));
}

// Covers the cut with a short extension, with one too long to keep, after a space, and beside a
// two-byte character. In the space case the cut leaves 250 letters and a space; the space is then
// trimmed, so the result is 254 bytes, not 255.
TEST(WindowsName, LongNamesAreCutBeforeTheirExtension) {
  EXPECT_EQ(suggestion(std::string(300, 'a') + ".mp4"), std::string(251, 'a') + ".mp4");
  const std::string longExtension = std::string(250, 'a') + "." + std::string(20, 'b');
  // The extension with its dot is 21 bytes, over the limit of 16, so the first 255 bytes stay: 250
  // letters, the dot and four of the b's.
  EXPECT_EQ(suggestion(longExtension), longExtension.substr(0, 255));
  // A cut that ends in a space loses it; a character is never split.
  EXPECT_EQ(suggestion(std::string(250, 'a') + "  " + std::string(10, 'b') + ".txt"), std::string(250, 'a') + ".txt");
  // The part before ".x" is 256 bytes and may be 253. Removing the two-byte "é" leaves 254, so one
  // more letter goes.
  EXPECT_EQ(suggestion(std::string(254, 'a') + "\u00E9.x"), std::string(253, 'a') + ".x");
}

}  // namespace
}  // namespace pelk::app::WindowsName
