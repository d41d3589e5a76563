// The divider rules every menu passes through.
#include <gtest/gtest.h>

#include "app/views/values/menu_entry.h"

namespace pelk::app::views {
namespace {

// Reduces entries to their ids, since each entry holds a closure that cannot be compared.
std::vector<std::string> ids(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const MenuEntry& e : entries) out.push_back(e.id);
  return out;
}

TEST(MenuTidy, DividersThatLeadDoubleOrTrail) {
  const auto v = [](const char* id) { return MenuEntry::verb(id, id, std::nullopt, true, [] {}); };
  const auto d = [](const char* id) { return MenuEntry::divider(id); };
  using S = std::vector<std::string>;
  // "-1" leads, "-3" follows "-2" and "-4" trails, so a single divider is left between A and B.
  EXPECT_EQ(ids(tidy({d("-1"), v("A"), d("-2"), d("-3"), v("B"), d("-4")})), (S{"A", "-2", "B"}));
  // Both count as leading: "-1" is dropped, so the list is still empty when "-2" is reached.
  EXPECT_EQ(ids(tidy({d("-1"), d("-2")})), S{});
  EXPECT_EQ(ids(tidy({})), S{});
  EXPECT_EQ(ids(tidy({v("A"), v("B")})), (S{"A", "B"}));
}

}  // namespace
}  // namespace pelk::app::views
