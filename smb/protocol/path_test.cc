/*
 * Runs the path parser, the two display forms, the UTF-16 conversions and the FILETIME conversions
 * against fixed inputs with literal expected values. One table drives SmbPath::from_str through
 * accepted and refused text, and single tests cover the rest. Non-ASCII text is written as escaped
 * bytes, so the expectations do not depend on the encoding of this source. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "smb/protocol/filetime.h"
#include "smb/protocol/path.h"
#include "smb/protocol/utf16.h"

namespace pelk::smb {
namespace {

using Components = std::vector<std::string>;

// One row of the table: components and stream are compared only when ok is true, so a refused row
// leaves both empty.
struct PathCase {
  const char* input;
  bool ok;
  Components components;
  std::optional<std::string> stream;
};

class PathFromStrTest : public ::testing::TestWithParam<PathCase> {};

// A refused row checks the exact error as well as the failure and returns early, because got holds
// no path to compare. ASSERT guards each access to the result's value; an EXPECT there would carry
// on into a result without one.
TEST_P(PathFromStrTest, ComponentsStreamOrRefusal) {
  const PathCase& c = GetParam();
  auto got = SmbPath::from_str(c.input);
  if (!c.ok) {
    ASSERT_FALSE(got.ok()) << c.input << " gave " << got->display();
    EXPECT_EQ(got.error(), SmbError(SmbError::NameInvalid));
    return;
  }
  ASSERT_TRUE(got.ok()) << c.input;
  EXPECT_EQ(got->components, c.components) << c.input;
  EXPECT_EQ(got->stream, c.stream) << c.input;
}

// Rows go from separators and dots through refused characters to streams. In "a\x01" "b" the
// literal is split because b is a hex digit and would otherwise be taken into the escape. Only a
// final ":$DATA" is removed as the type, so "file:s:$D:$DATA" keeps the stream "s:$D", while
// "file:a:b" has no type and keeps "a:b". ":s" and "::$DATA" have an empty file name and so give
// no component: the first is a stream on the root, the second the root itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathFromStrTest,
    ::testing::Values(
        PathCase{"", true, {}, {}}, PathCase{"\\", true, {}, {}}, PathCase{"/", true, {}, {}},
        PathCase{"\\\\a", false, {}, {}}, PathCase{"a\\", false, {}, {}}, PathCase{"a//b", false, {}, {}},
        PathCase{"a/b", true, {"a", "b"}, {}}, PathCase{"\\a\\b", true, {"a", "b"}, {}},
        PathCase{"a\\.\\b", true, {"a", "b"}, {}}, PathCase{".", true, {}, {}},
        PathCase{"a\\..\\b", false, {}, {}}, PathCase{"..", false, {}, {}},
        PathCase{"a*b", false, {}, {}}, PathCase{"a?b", false, {}, {}}, PathCase{"a|b", false, {}, {}},
        PathCase{"a<b", false, {}, {}}, PathCase{"a>b", false, {}, {}}, PathCase{"a\"b", false, {}, {}},
        PathCase{"a\x01" "b", false, {}, {}}, PathCase{"a b", true, {"a b"}, {}},
        PathCase{"a;b", true, {"a;b"}, {}}, PathCase{"caf\xC3\xA9", true, {"caf\xC3\xA9"}, {}},
        PathCase{"bad\xC3", false, {}, {}},
        PathCase{"dir\\file:s", true, {"dir", "file"}, "s"},
        PathCase{"dir\\file:s:$DATA", true, {"dir", "file"}, "s"},
        PathCase{"dir\\file:s:$data", true, {"dir", "file"}, "s"},
        PathCase{"dir\\file::$DATA", true, {"dir", "file"}, {}}, PathCase{"::$DATA", true, {}, {}},
        PathCase{":s", true, {}, "s"},
        PathCase{"dir\\file:s:$ATTR", false, {}, {}}, PathCase{"dir\\file:$s", false, {}, {}},
        PathCase{"dir\\file:", false, {}, {}}, PathCase{"dir\\file:s:", false, {}, {}},
        PathCase{"dir\\file::s", false, {}, {}}, PathCase{"dir:x\\file", false, {}, {}},
        PathCase{"file:a:b", true, {"file"}, "a:b"}, PathCase{"file:s:$D:$DATA", true, {"file"}, "s:$D"},
        PathCase{"file:$INDEX_ALLOCATION", false, {}, {}}));

// Names that sit close to a special rule yet must pass unchanged: a leading dot that is not a "."
// component, a "$" outside a stream name, an inner space and a four-byte UTF-8 character.
TEST(PathTest, APlainNameGivesExactlyThatOneComponent) {
  for (const char* name : {"report.txt", ".hidden", "a b", "~$lock", "\xF0\x9F\x98\x80"}) {
    auto got = SmbPath::from_str(name);
    ASSERT_TRUE(got.ok()) << name;
    EXPECT_EQ(got->components, Components{name});
    EXPECT_FALSE(got->stream.has_value());
  }
}

// The bare root is the one path whose display is a separator; with a stream it has the same form
// as other paths, without a leading backslash.
TEST(PathTest, DisplayForms) {
  EXPECT_EQ(SmbPath{}.display(), "\\");
  const SmbPath with_stream{{"dir", "file"}, "s"};
  EXPECT_EQ(with_stream.display(), "dir\\file:s");
  EXPECT_EQ(with_stream.display_backslash(), "dir\\file:s");
  EXPECT_EQ(with_stream.without_stream().display_backslash(), "dir\\file");
  EXPECT_EQ(SmbPath({}, "s").display(), ":s") << "the root's stream is shown";
}

TEST(PathTest, FromUtf16DecodesStrictly) {
  // The high surrogate is followed by an ordinary unit, so it has no partner; the next case is a
  // low surrogate with nothing before it.
  const std::vector<uint16_t> lone_high = {'a', 0xD83D, 'b'};
  EXPECT_FALSE(SmbPath::from_utf16(lone_high).ok());
  const std::vector<uint16_t> lone_low = {0xDE00};
  EXPECT_FALSE(SmbPath::from_utf16(lone_low).ok());
  // D83D and DE00 combine to U+1F600, which is F0 9F 98 80 in UTF-8. The separator and the colon
  // are units like the others and gain their meaning only in from_str.
  const std::vector<uint16_t> pair = {'d', '\\', 0xD83D, 0xDE00, ':', 's'};
  auto got = SmbPath::from_utf16(pair);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->components, (Components{"d", "\xF0\x9F\x98\x80"}));
  EXPECT_EQ(got->stream, "s");
}

// Unlike SmbPath::from_utf16, the text conversions here replace what is ill-formed by U+FFFD
// instead of refusing it.
TEST(Utf16Test, ConversionsBothWays) {
  EXPECT_EQ(utf16le("A"), (std::vector<uint8_t>{0x41, 0x00}));
  EXPECT_EQ(utf16le("\xF0\x9F\x98\x80"), (std::vector<uint8_t>{0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(utf16le("\xC3\xA9"), (std::vector<uint8_t>{0xE9, 0x00}));
  EXPECT_EQ(utf16le("a\xFF"), (std::vector<uint8_t>{0x61, 0x00, 0xFD, 0xFF})) << "ill-formed UTF-8 as U+FFFD";

  // The units are 'a', a lone D83D and 'b'. The lone unit becomes EF BF BD and the text after it
  // survives.
  const std::vector<uint8_t> lone_high = {0x61, 0x00, 0x3D, 0xD8, 0x62, 0x00};
  EXPECT_EQ(utf16le_to_string(lone_high), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf16le_to_string(std::vector<uint8_t>{0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16le_to_string(std::vector<uint8_t>{0x41, 0x00, 0x42}), "") << "odd byte count";

  // Splitting into units refuses an odd byte count but does not check surrogates: D83D before 'A'
  // comes through as it stands, leaving the strict check to whoever decodes the units.
  EXPECT_FALSE(utf16le_to_units(std::vector<uint8_t>{1, 2, 3}).has_value());
  EXPECT_EQ(utf16le_to_units(std::vector<uint8_t>{0x3D, 0xD8, 0x41, 0x00}), (std::vector<uint16_t>{0xD83D, 0x0041}));
}

// A FILETIME counts 100 ns ticks from 1601, so the Unix epoch lies 11644473600 seconds, or
// 116444736000000000 ticks, after zero.
TEST(FiletimeTest, TheUnixEpochAndConversions) {
  EXPECT_EQ(filetime_from_unix(0, 0), 116444736000000000ULL);
  EXPECT_EQ(filetime_from_unix_millis(0), 116444736000000000ULL);
  // One second is 10,000,000 ticks, and 999,999,999 ns is cut down to 9,999,999 ticks rather than
  // rounded up.
  EXPECT_EQ(filetime_from_unix(1, 999'999'999), 116444736000000000ULL + 19'999'999);
  EXPECT_EQ(filetime_from_unix_millis(1500), 116444736000000000ULL + 15'000'000);
  // The millisecond form gives 0 for a negative time, even though one millisecond before 1970
  // would fit in a FILETIME. The next case is one second before tick zero, which an unsigned count
  // cannot hold.
  EXPECT_EQ(filetime_from_unix_millis(-1), 0u) << "a clock before 1970";
  EXPECT_EQ(filetime_from_unix(-11644473601, 0), 0u) << "before 1601";
  // The 15,000,001 ticks past the epoch are one second and 5,000,001 ticks, hence 500,000,100 ns:
  // the odd tick is kept.
  const UnixTime back = unix_from_filetime(116444736000000000ULL + 15'000'001);
  EXPECT_EQ(back.seconds, 1);
  EXPECT_EQ(back.nanoseconds, 500'000'100u);
  // Compares with a fixed past second, so the test relies on the host's clock being set.
  EXPECT_GT(now_filetime(), filetime_from_unix(1'700'000'000, 0));
}

}  // namespace
}  // namespace pelk::smb
