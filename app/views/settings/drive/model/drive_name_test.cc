// The name rules of the General tab: what refuses a name and the suggestion it makes, trimming the
// white space of a line, and the 64 characters counted as the person sees them.
#include <gtest/gtest.h>

#include "app/views/settings/drive/model/drive_name_text.h"
#include "app/views/settings/drive/model/rename_problem.h"

namespace pelk::app::views {
namespace {

// Each row runs one typed text against the names already taken and compares the whole sentence, so
// a change of wording fails as surely as a change of rule. The last row pins the order of the
// checks: FOOT/AGE also equals the taken foot/age once case is ignored, yet the slash is what gets
// reported.
TEST(RenameProblem, RefusedNamesAndTheirSentences) {
  const struct {
    const char* name;
    std::string typed;
    std::vector<std::string> taken;
    // nullopt means the name is accepted.
    std::optional<std::string> problem;
  } cases[] = {
      {"slash and colon: the suggestion from the trimmed name, inner spaces kept", "  Team: Photos/2024  ", {},
       "Names can\u2019t contain / or :. Try Team- Photos-2024."},
      {"spaces only", "    ", {}, "Give the drive a name"},
      {"nothing", "", {}, "Give the drive a name"},
      {"tabs and no-break spaces only", "\t\u00a0\u3000\t", {}, "Give the drive a name"},
      {"a good name", "Footage", {}, std::nullopt},
      {"a good name with spaces around", "\u2003 Footage\t", {}, std::nullopt},
      {"taken, ignoring case", " footage ", {"Archive", "FOOTAGE"}, "A drive in Northwind is already named footage"},
      {"taken by a longer name only", "Foot", {"Footage"}, std::nullopt},
      {"slash before taken", "FOOT/AGE", {"foot/age"}, "Names can\u2019t contain / or :. Try FOOT-AGE."},
  };
  for (const auto& c : cases) EXPECT_EQ(renameProblem(c.typed, c.taken, "Northwind"), c.problem) << c.name;
}

// The inputs are written as UTF-8, so the wide spaces take several bytes each and a trim that
// worked byte by byte would fail here.
TEST(DriveNameText, TrimsTheWhiteSpaceOfALineButNotItsBreaks) {
  const struct {
    const char* name;
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"ascii spaces and tabs", " \t Footage \t", "Footage"},
      {"ideographic and em spaces", "\u3000\u2003Footage\u00a0", "Footage"},
      {"inner spaces kept", "  Raw  cuts ", "Raw  cuts"},
      {"a line break stays", "\nFootage\u2028", "\nFootage\u2028"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trimLineSpace(c.text), c.trimmed) << c.name;
}

TEST(DriveNameText, CountsAndCutsCharactersAsThePersonSeesThem) {
  // Five code points, three figures and two joiners, in 18 bytes of UTF-8: counting bytes or code
  // points would not give 1.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one person sees one figure
  const std::string accented = "e\u0301";                                    // e and a combining accent
  const std::string sixtyFour(64, 'a');
  const struct {
    const char* name;
    std::string text;
    // The count is of the whole text, before any cut, so it may pass 64.
    std::size_t count;
    std::string first64;
  } cases[] = {
      {"empty", "", 0, ""},
      {"64 letters", sixtyFour, 64, sixtyFour},
      {"a 65th letter is cut", sixtyFour + "b", 65, sixtyFour},
      {"an emoji sequence counts once", family + "x", 2, family + "x"},
      {"63 letters and an emoji sequence", std::string(63, 'a') + family + "z", 65, std::string(63, 'a') + family},
      {"a combining accent counts with its letter", std::string(63, 'a') + accented + "z", 65,
       std::string(63, 'a') + accented},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graphemeCount(c.text), c.count) << c.name;
    // Called without a limit, so this also pins the default of 64. With 63 letters, the family and
    // a z, the family is the 64th character and stays whole; only the z goes.
    EXPECT_EQ(firstGraphemes(c.text), c.first64) << c.name;
  }
}

}  // namespace
}  // namespace pelk::app::views
