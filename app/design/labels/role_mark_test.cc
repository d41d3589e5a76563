/*
 * Runs one table of role names through both functions, so each row fixes the symbol and the title
 * together, for known roles in several casings, unknown roles and an empty name.
 */
#include "app/design/labels/role_mark.h"

#include <gtest/gtest.h>

namespace pelk::design {
namespace {

TEST(RoleMark, SymbolAndTitleByRoleIgnoringCase) {
  const struct {
    const char* role;
    const char* symbol;
    const char* title;
  } cases[] = {
      {"owner", "key", "Owner"},      {"OWNER", "key", "Owner"},         {"Admin", "shield", "Admin"},
      {"ADMIN", "shield", "Admin"},
      {"guest", "eye", "Guest"},      {"member", "person", "Member"},    {"billing manager", "person", "Billing Manager"},
      {"AUDITOR", "person", "Auditor"}, {"", "person", ""},
  };
  for (const auto& c : cases) {
    // Compares the characters, not the pointers, since one side is a string_view.
    EXPECT_EQ(roleSymbolName(c.role), c.symbol) << c.role;
    EXPECT_EQ(roleTitle(c.role), c.title) << c.role;
  }
}

}  // namespace
}  // namespace pelk::design
