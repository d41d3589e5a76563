/*
 * Feeds literal lines to the head reader and literal texts to the length parser and checks what
 * each one yields. The first test carries one head through two replies, to show that state is
 * replaced rather than merged; the other two run through tables of cases.
 */
#include "daemon/remote/s3/reply_head.h"

#include <gtest/gtest.h>

namespace pelk::s3 {
namespace {

TEST(ReplyHead, LinesBuildTheHeadAndAnInterimAnswerIsReplaced) {
  HttpHead head;
  EXPECT_EQ(read_head_line("HTTP/1.1 100 Continue\r\n", head), HeadLine::Status);
  EXPECT_EQ(head.status, 100);
  EXPECT_EQ(read_head_line("X-Early: 1\r\n", head), HeadLine::Field);
  EXPECT_EQ(read_head_line("\r\n", head), HeadLine::End);
  EXPECT_EQ(read_head_line("HTTP/1.1 206 Partial Content\r\n", head), HeadLine::Status);
  EXPECT_EQ(head.status, 206);
  EXPECT_TRUE(head.headers.empty());
  // The blank and tab before the value and the blank after it are all trimmed, so the stored text
  // is 42.
  EXPECT_EQ(read_head_line("Content-Length:\t 42 \r\n", head), HeadLine::Field);
  // The value holds a colon of its own and must survive whole, since a line is split at its first
  // colon.
  EXPECT_EQ(read_head_line("ETag: \"a:b\"\r\n", head), HeadLine::Field);
  EXPECT_EQ(read_head_line("no colon here\r\n", head), HeadLine::Other);
  EXPECT_EQ(read_head_line("\n", head), HeadLine::End);
  ASSERT_NE(head.find("content-length"), nullptr);
  EXPECT_EQ(*head.find("content-length"), "42");
  EXPECT_EQ(*head.find("etag"), "\"a:b\"");
  EXPECT_EQ(head.find("x-early"), nullptr);
}

TEST(ReplyHead, StatusIsAtMostThreeDigitsAfterTheFirstBlank) {
  const struct {
    const char* line;
    uint16_t status;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n", 200}, {"HTTP/2 404\r\n", 404}, {"HTTP/1.1 99999\r\n", 999},
      {"HTTP/1.1 2x0\r\n", 2},     {"HTTP/1.1\r\n", 0},     {"HTTP/1.1 \r\n", 0},
  };
  for (const auto& c : cases) {
    HttpHead head;
    // A status left over from before: the lines without digits must set it to 0, not leave the 7.
    head.status = 7;
    EXPECT_EQ(read_head_line(c.line, head), HeadLine::Status) << c.line;
    EXPECT_EQ(head.status, c.status) << c.line;
  }
}

TEST(ReplyHead, DeclaredLengthIsAnUnsignedDecimalOrNothing) {
  const struct {
    std::optional<std::string> text;
    std::optional<uint64_t> length;
  } cases[] = {
      {"0", 0},
      {"+17", 17},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {"1 2", std::nullopt},
      {"12\x7f", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    // An absent header is passed as a null pointer, unlike an empty one.
    EXPECT_EQ(declared_length(c.text ? &*c.text : nullptr), c.length) << c.text.value_or("(absent)");
  }
}

}  // namespace
}  // namespace pelk::s3
