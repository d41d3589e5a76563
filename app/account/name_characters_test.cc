/*
 * Checks the two name tests against hand-picked names and then against each member of the blank
 * and filler sets, with scalars encoded as UTF-8 first. A character added to a set therefore has
 * to change the counts here and still satisfy the same rules. The last test covers the approval
 * alphabet.
 */
#include "app/account/name_characters.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/unicode.h"

namespace pelk::app::account {
namespace {

std::string utf8(std::u32string_view scalars) {
  std::string out;
  for (char32_t c : scalars) platform::append_utf8(out, c);
  return out;
}

TEST(NameCharacters, TheCasesOfFounding) {
  struct Case {
    std::u32string name;
    bool hidden, visible;
  };
  const Case cases[] = {
      {U"Acme", false, true},
      {U"\U0001F468\u200D\U0001F469", false, true},  // two emoji joined by a zero-width joiner
      {U"Ac\u200Bme", true, true},                    // zero width space: a format character
      {U"\u3164\u3164", false, false},
      {U"\u2800\u2800\u2800", false, false},
      {U"e\u0301\u0302", false, true},
      {U"\u0301\u0302", false, false},
      {U"\u20DD", false, false},  // an enclosing mark alone
      {U"Ac\tme", true, true},
      {U"Ac\u00A0me", false, true},
      {U"\u00A0", false, false},
      {U"", false, false},
      {U"\u034F", false, false},  // a mark that is also default-ignorable: the mark rule comes first
      {U"a\u2028b", true, true},
      {U"a\u00ADb", true, true},   // soft hyphen: format
      {U"a\u180Eb", true, true},   // Mongolian vowel separator: format
      {U"a\U000E0001b", true, true},
  };
  // The two answers are independent: marks alone are neither hidden nor visible, while a name with
  // a zero width space inside is both.
  for (const auto& c : cases) {
    const std::string name = utf8(c.name);
    EXPECT_EQ(hasVisibleCharacter(name), c.visible) << name;
    EXPECT_EQ(hasHiddenCharacters(name), c.hidden) << name;
  }
}

TEST(NameCharacters, EveryBlankAndFillerIsInvisibleAndOnlyControlsSeparatorsAndFormatsAreHidden) {
  // The 8 blanks that are also control, separator or format characters; the other 17 must not
  // count as hidden.
  const std::u32string hidden_blanks = U"\t\n\v\f\r\u2028\u2029\uFEFF";
  // 14 listed one by one and the 11 from U+2000 to U+200A.
  ASSERT_EQ(nameBlankCharacters().size(), 25u);
  for (char32_t c : nameBlankCharacters()) {
    const std::string one = utf8(std::u32string(1, c));
    EXPECT_FALSE(hasVisibleCharacter(one)) << std::hex << static_cast<uint32_t>(c);
    EXPECT_EQ(hasHiddenCharacters(one), hidden_blanks.find(c) != std::u32string::npos)
        << std::hex << static_cast<uint32_t>(c);
    EXPECT_TRUE(hasVisibleCharacter(one + "x"));
  }
  ASSERT_EQ(nameInvisibleScalars().size(), 7u);
  for (char32_t c : nameInvisibleScalars()) {
    const std::string one = utf8(std::u32string(1, c));
    EXPECT_FALSE(hasVisibleCharacter(one)) << std::hex << static_cast<uint32_t>(c);
    // Placed between letters, since a filler is allowed inside a name.
    EXPECT_FALSE(hasHiddenCharacters("a" + one + "b")) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(ApprovalAlphabet, HasNoLookalikes) {
  ASSERT_EQ(approvalAlphabet.size(), 32u);
  // 10 digits and 26 letters less these 4 give the 32 characters.
  for (char c : std::string_view("ILOU")) EXPECT_EQ(approvalAlphabet.find(c), std::string_view::npos);
  // The digits take 0 to 9, so the letters start at 10.
  EXPECT_EQ(approvalAlphabet[10], 'A');
  EXPECT_EQ(approvalAlphabet[31], 'Z');
}

}  // namespace
}  // namespace pelk::app::account
