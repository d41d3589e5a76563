// Wire texts written as the daemon cuts them and read with ill-formed UTF-8 repaired.
#include <gtest/gtest.h>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app {
namespace {

TEST(WireString, SmallTexts) {
  EXPECT_EQ(wireString(""), (Bytes{0, 0}));
  EXPECT_EQ(wireString("abc"), (Bytes{0, 3, 'a', 'b', 'c'}));
  Bytes out = {9};
  appendWireString("é", out);
  EXPECT_EQ(out, (Bytes{9, 0, 2, 0xC3, 0xA9}));
}

TEST(WireString, CutsAtTheLastCharacterBoundary) {
  const std::string letters(65536, 'a');
  const Bytes whole = wireString(letters);
  ASSERT_EQ(whole.size(), 2u + 65535);
  EXPECT_EQ(whole[0], 0xFF);
  EXPECT_EQ(whole[1], 0xFF);
  // A 3-byte character over bytes 65534 to 65536 (1-based) is left out whole: 65533 bytes stay,
  // which the daemon takes as well-formed.
  const std::string spanning = std::string(65533, 'a') + "\xE2\x82\xAC";
  const Bytes cut = wireString(spanning);
  ASSERT_EQ(cut.size(), 2u + 65533);
  EXPECT_EQ(cut[0], 0xFF);
  EXPECT_EQ(cut[1], 0xFD);
  EXPECT_EQ(cut.back(), 'a');
  // 65534 letters and a 4-byte character: the letters alone.
  const Bytes four = wireString(std::string(65534, 'a') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(four.size(), 2u + 65534);
}

TEST(ReadWireString, CursorRules) {
  const Bytes body = {0, 3, 'a', 'b', 'c', 0, 5, 'x', 'y', 'z'};
  size_t cursor = 0;
  EXPECT_EQ(readWireString(body, cursor), "abc");
  EXPECT_EQ(cursor, 5u);
  // The length promises 5 and three remain: nothing, the cursor after the length field.
  EXPECT_EQ(readWireString(body, cursor), std::nullopt);
  EXPECT_EQ(cursor, 7u);
  // Under two bytes: nothing, the cursor where it was.
  size_t last = 9;
  EXPECT_EQ(readWireString(body, last), std::nullopt);
  EXPECT_EQ(last, 9u);
}

TEST(ReadWireString, RepairsEachMaximalIllFormedSubpart) {
  struct Case {
    Bytes bytes;
    std::string text;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {{'o', 'k'}, "ok"},
      {{0x80}, R},
      {{0xE2, 0x82, 'x'}, R + "x"},         // a truncated sequence is one subpart
      {{0xF0, 0x80, 0x80}, R + R + R},      // F0 80 starts no valid sequence
      {{0xED, 0xA0, 0x80}, R + R + R},      // a surrogate's encoding
      {{0xC0, 0xAF}, R + R},                // an overlong form
      {{0xF4, 0x90, 0x80, 0x80}, R + R + R + R},
  };
  for (const Case& c : cases) {
    Bytes body = {0, static_cast<uint8_t>(c.bytes.size())};
    body.insert(body.end(), c.bytes.begin(), c.bytes.end());
    size_t cursor = 0;
    EXPECT_EQ(readWireString(body, cursor), c.text);
  }
}

TEST(ReadWireU64, ReadsFromTheStartOfTheGivenBody) {
  const Bytes buffer = {0xAA, 0, 0, 0, 0, 0, 0, 0x10, 0};
  EXPECT_EQ(readWireU64(BodyView(buffer).subspan(1), 0), 4096u);
  size_t cursor = 1;
  EXPECT_EQ(readWireTextBody(buffer, cursor, 9), std::nullopt);
  EXPECT_EQ(cursor, 1u);
}

}  // namespace
}  // namespace pelk::app
