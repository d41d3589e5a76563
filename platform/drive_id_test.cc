/*
 * Holds valid_drive_id to its two rules, length and alphabet, with a table in which each refused
 * text breaks just one of them.
 */
#include "platform/drive_id.h"

#include <gtest/gtest.h>

namespace pelk::platform {
namespace {

TEST(DriveIdText, ExactlyTwentySixCrockfordCharacters) {
  // The three accepted rows together use all 32 characters. The path row is 26 long, so the
  // alphabet alone refuses it.
  const std::pair<std::string, bool> cases[] = {
      {"01hzx3q9k7abcdefghjkmnpqrs", true},
      {"0123456789abcdefghjkmnpqrs", true},
      {"tvwxyz0123456789abcdefghjk", true},
      {"01hzx3q9k7abcdefghjkmnpqr", false},    // 25
      {"01hzx3q9k7abcdefghjkmnpqrst", false},  // 27
      {"01hzx3q9k7abcdefghjkmnpqri", false},
      {"01hzx3q9k7abcdefghjkmnpqrl", false},
      {"01hzx3q9k7abcdefghjkmnpqro", false},
      {"01hzx3q9k7abcdefghjkmnpqru", false},
      {"01HZX3Q9K7ABCDEFGHJKMNPQRS", false},
      {"01hzx3q9k7abcdefghjkmnpq'r", false},
      {"../../etc/passwd/abcdefghj", false},
      {"", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(valid_drive_id(text), want) << text;
}

}  // namespace
}  // namespace pelk::platform
