/*
 * Pins the exact forms the JSON readers accept or refuse and the exact text the writers produce.
 * Four of the six tests run tables of cases, and the reader tables print the input of a failing
 * row, so a new rule usually needs just one more row. Leniencies, such as a missing comma between
 * strings, are expected results here, so tightening a reader shows up as a failure.
 */
#include "daemon/remote/gateway/json.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"

namespace pelk::gateway {
namespace {

using U64s = std::vector<uint64_t>;
using Strings = std::vector<std::string>;

TEST(GatewayJson, KeyLookupIgnoresNestingAndSkipsNeedlesWithoutColon) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<uint64_t> want;
  };
  // The rows cover which key counts and then where a number ends: 12.5 and 3e2 stop at the first
  // character that is no digit, giving 12 and 3, while -1 and "5" begin with none and give no
  // value.
  const Case cases[] = {
      {R"({"outer":{"version":5}})", "version", 5},               // nested capture
      {R"({"a":"version","version":3})", "version", 3},           // string value is no key
      {R"({"version" :	 8})", "version", 8},                     // white space before colon
      {"{\"version\":\u00a012}", "version", 12},                   // no-break space is white space
      {R"({"version":1,"version":2})", "version", 1},             // first wins
      {R"({"version":18446744073709551615})", "version", UINT64_MAX},
      {R"({"version":18446744073709551616})", "version", std::nullopt},  // overflow
      {R"({"n":12.5})", "n", 12},
      {R"({"n":3e2})", "n", 3},
      {R"({"n":007})", "n", 7},
      {R"({"n":"5"})", "n", std::nullopt},
      {R"({"n":-1})", "n", std::nullopt},
      {R"({"n":})", "n", std::nullopt},
      {R"({"m":1})", "n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u64_field(c.text, c.key), c.want) << c.text;
  }
}

TEST(GatewayJson, StringFieldsDecodeSimpleEscapesAndRefuseUnicodeEscapes) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {R"({"s":"plain"})", "plain"},
      {R"({"s":"a\"b"})", "a\"b"},
      {R"({"s":"a\\b"})", "a\\b"},
      {R"({"s":"a\/b\bc\fd"})", "a/bbcfd"},
      {R"({"s":"l\nr\rt\t"})", "l\nr\rt\t"},
      {R"({"s":"caf\u00e9"})", std::nullopt},
      {"{\"s\":\"caf\xc3\xa9\"}", "caf\xc3\xa9"},
      {R"({"s":"unterminated)", std::nullopt},
      {R"({"s":7})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(string_field(c.text, "s"), c.want) << c.text;
  }
}

TEST(GatewayJson, ArraysAcceptExactlyTheirForms) {
  struct U64Case {
    const char* text;
    std::optional<U64s> want;
  };
  const U64Case numbers[] = {
      {R"({"a":[]})", U64s{}},
      {R"({"a":[  ]})", U64s{}},
      {R"({"a":[1,2,]})", std::nullopt},  // trailing comma
      {R"({"a":[ 1 , +2]})", U64s{1, 2}},
      {R"({"a":[1,x]})", std::nullopt},
      {R"({"a":[1,2)", std::nullopt},
      {R"({"a":[18446744073709551616]})", std::nullopt},
  };
  for (const U64Case& c : numbers) EXPECT_EQ(u64_array(c.text, "a"), c.want) << c.text;

  // Commas are treated differently here: u64_array refuses a trailing one because it leaves an
  // empty number, while string_array takes up to one after an element and does not insist on it.
  struct StringCase {
    const char* text;
    std::optional<Strings> want;
  };
  const StringCase strings[] = {
      {R"({"a":["x" "y"]})", Strings{"x", "y"}},  // missing comma accepted
      {R"({"a":["x","y",]})", Strings{"x", "y"}},  // one trailing comma accepted
      {R"({"a":["x",,"y"]})", std::nullopt},
      {R"({"a":["x\"y"]})", std::nullopt},
      {R"({"a":["x")", std::nullopt},
      {R"({"a":[1]})", std::nullopt},
  };
  for (const StringCase& c : strings) EXPECT_EQ(string_array(c.text, "a"), c.want) << c.text;
}

TEST(GatewayJson, ObjectsInKeepsBracesInsideStringsAndNestedObjects) {
  auto got = objects_in(R"({"list":[{"s":"}"},{"n":{"version":4}}],"x":1})", "list");
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0], R"({"s":"}"})");
  EXPECT_EQ((*got)[1], R"({"n":{"version":4}})");
  EXPECT_EQ(u64_field((*got)[1], "version"), 4u);

  // The first string ends in an escaped backslash, so the quote after it closes the string; the
  // second holds an escaped quote, so the brace after that is still text.
  auto escaped = objects_in(R"({"l":[{"s":"a\\"},{"t":"\"}"}]})", "l");
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(*escaped, (Strings{R"({"s":"a\\"})", R"({"t":"\"}"})"}));
  EXPECT_FALSE(objects_in(R"({"l":[{"a":1})", "l").has_value());
  EXPECT_FALSE(objects_in(R"({"l":{}})", "l").has_value());
}

TEST(GatewayJson, FlagsReadOnlyALiteralTrue) {
  EXPECT_TRUE(flag_field(R"({"more": true})", "more"));
  EXPECT_FALSE(flag_field(R"({"more":"true"})", "more"));
  EXPECT_FALSE(flag_field(R"({"more":false})", "more"));
  EXPECT_FALSE(flag_field("{}", "more"));
}

TEST(GatewayJson, WritersEscapeAndEncodeExactly) {
  EXPECT_EQ(quote("a\tb\x01/c\"\\\n\r\x7f\xc3\xa9"),
            "\"a\\tb\\u0001/c\\\"\\\\\\n\\r\x7f\xc3\xa9\"");
  struct Case {
    std::vector<uint8_t> bytes;
    const char* b64;
    const char* url;
  };
  // Lengths 0, 1, 3, 4 and 5 reach each padding case, and fb ff bf gives the two characters that
  // the URL-safe alphabet replaces.
  const Case cases[] = {
      {{}, "", ""},
      {{0x00}, "AA==", "AA"},
      {{0xfb, 0xff, 0xbf}, "+/+/", "-_-_"},
      {{'f', 'o', 'o', 'b'}, "Zm9vYg==", "Zm9vYg"},
      {{'f', 'o', 'o', 'b', 'a'}, "Zm9vYmE=", "Zm9vYmE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64(c.bytes), c.b64);
    EXPECT_EQ(base64url(c.bytes), c.url);
  }
}

}  // namespace
}  // namespace pelk::gateway
