#include "app/design/labels/initials.h"

#include <gtest/gtest.h>

namespace pelk::design {
namespace {

TEST(AvatarInitials, TakesTheFirstLettersOfTheFirstTwoWords) {
  const struct {
    const char* name;
    const char* initials;
  } cases[] = {
      {"Ada Lovelace", "AL"},
      {"ada.lovelace@example.com", "AL"},
      {"grace", "G"},
      {"Ada King Lovelace", "AK"},
      {"a_lovelace", "AL"},
      {"Jean-Luc", "J"},
      {"@ada", "A"},
      {"ada@@example.com", "A"},
      {"", "\u00B7"},
      {"@@@", "@"},  // nothing before an "@": the name is kept whole, and its one word is "@@@"
      {"  ..__  ", "\u00B7"},
      {"\u00e9mile zola", "\u00c9Z"},
      {"e\u0301mile", "E\u0301"},  // a letter and its combining accent are one character
      {"tab\tseparated", "T"},
  };
  for (const auto& c : cases) EXPECT_EQ(avatarInitials(c.name), c.initials) << c.name;
}

}  // namespace
}  // namespace pelk::design
