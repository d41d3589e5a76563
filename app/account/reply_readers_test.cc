/*
 * Runs two readers of reply bodies over tables of inputs and expected results, printing the body
 * when a row fails, so a new edge case needs only a new row.
 */
#include "app/account/reply_readers.h"

#include <gtest/gtest.h>

namespace pelk::app::account {
namespace {

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(ReasonText, ReadsTheErrorMemberOrTheTrimmedBody) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one cluster
  const std::string accented = "e\xCC\x81";                                                                 // one cluster
  struct Case {
    std::string body, reason;
  };
  // The limit of 200 counts visible clusters, not bytes or code points: the family is 18 bytes and
  // five code points, yet leaves room for 199 of the 300 y. An error member that isn't text leaves
  // the whole body as the reason, while an empty one is kept as empty.
  const Case cases[] = {
      {R"({"error":"gone"})", "gone"},
      {R"({"error":""})", ""},
      {R"({"error":7})", R"({"error":7})"},
      {R"(["gone"])", R"(["gone"])"},
      {"  \n\t bad gateway \r\n", "bad gateway"},
      {repeat("x", 500), repeat("x", 200)},
      {family + repeat("y", 300), family + repeat("y", 199)},
      {repeat(accented, 201), repeat(accented, 200)},
      {"\xE2\x80\x83 spaced \xE3\x80\x80", "spaced"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"", "no reason given"},
      {" \n\t\r ", "no reason given"},
      {"<html>oops", "<html>oops"},
  };
  for (const auto& c : cases) EXPECT_EQ(reasonText(c.body), c.reason) << c.body;
}

TEST(JsonString, GivesOnlyATextMemberOfAnObject) {
  struct Case {
    std::string body;
    std::optional<std::string> value;
  };
  // Empty text is a value and differs from no value; an object cut short before its closing brace
  // gives none.
  const Case cases[] = {
      {R"({"id":"dev_1"})", "dev_1"},
      {R"({"id":""})", ""},
      {R"({"id":1})", std::nullopt},
      {R"({"id":true})", std::nullopt},
      {R"({"id":null})", std::nullopt},
      {R"({"other":"x"})", std::nullopt},
      {R"(["id","dev_1"])", std::nullopt},
      {R"("dev_1")", std::nullopt},
      {"not json", std::nullopt},
      {R"({"id":"dev_1")", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString("id", c.body), c.value) << c.body;
}

}  // namespace
}  // namespace pelk::app::account
