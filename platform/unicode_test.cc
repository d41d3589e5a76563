#include "platform/unicode.h"

#include <gtest/gtest.h>

namespace pelk::platform {
namespace {

TEST(Unicode, FoldKeysJoinWhatANameComparisonMustJoin) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Caf\xC3\xA9", "Cafe\xCC\x81", true},          // NFC and NFD spellings
      {"Budget.DOCX", "Budget.docx", true},            // case
      {"stra\xC3\x9F" "e", "STRASSE", true},           // full folding: ß is "ss"
      {"\xE2\x84\xAB", "\xC3\xA5", true},              // ANGSTROM SIGN and å
      {"Cafe", "Caf\xC3\xA9", false},                  // accents still count
      {"report", "report ", false},                    // trailing space is a different name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fold_key(c.a) == fold_key(c.b), c.same) << c.a << " vs " << c.b;
  }
}

TEST(Unicode, FoldKeyIsDecomposed) { EXPECT_EQ(fold_key("Caf\xC3\xA9"), "cafe\xCC\x81"); }

TEST(Unicode, NormalFormsAndUpperCase) {
  EXPECT_EQ(to_nfc("Cafe\xCC\x81"), "Caf\xC3\xA9");
  EXPECT_EQ(to_nfd("Caf\xC3\xA9"), "Cafe\xCC\x81");
  EXPECT_EQ(to_upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(to_upper("user"), "USER");
}

TEST(Unicode, IllFormedBytesBecomeReplacementCharacters) {
  EXPECT_FALSE(is_valid_utf8("a\xFF" "b"));
  EXPECT_TRUE(is_valid_utf8(fold_key("a\xFF" "b")));
  EXPECT_EQ(fold_key("A\xFF"), "a\xEF\xBF\xBD");
}

TEST(Unicode, WhiteSpace) {
  EXPECT_TRUE(is_white_space(U' '));
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'a'));
  EXPECT_FALSE(is_white_space(U'\u200B'));  // zero width space is not white space
  EXPECT_FALSE(unicode_version().empty());
}

}  // namespace
}  // namespace pelk::platform
