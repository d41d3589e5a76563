#include "app/design/labels/initials.h"

#include <gtest/gtest.h>

namespace pelk::design {
namespace {

TEST(AvatarInitials, TakesTheFirstLettersOfTheFirstTwoWords) {
  const struct {
    const char* name;
    const char* initials;
  } cases[] = {
      {"Arlo Lenz", "AL"},
      {"arlo.lenz@example.com", "AL"},
      {"gilda", "G"},
      {"Arlo Kim Lenz", "AK"},
      {"a_lenz", "AL"},
      {"Lise-Lotte", "L"},
      {"@arlo", "A"},
      {"arlo@@example.com", "A"},
      {"", "\u00B7"},
      {"@@@", "\u00B7"},  // only "@" signs: no name to take letters from
      {"  ..__  ", "\u00B7"},
      {"\u00e9lodie varga", "\u00c9V"},
      {"e\u0301lodie", "E\u0301"},  // a letter and its combining accent are one character
      {"tab\tseparated", "T"},
  };
  for (const auto& c : cases) EXPECT_EQ(avatarInitials(c.name), c.initials) << c.name;
}

}  // namespace
}  // namespace pelk::design
