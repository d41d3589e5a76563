/*
 * Checks what a row offers for each life of a link, and the line for who has it open. The titles
 * overloads flatten keys and entries to strings so that one table can compare content and order at
 * once; verbs, help and the destructive flag are left out there and sampled in the second test.
 */
#include "app/views/share/model/link_row_lines.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

std::vector<std::string> titles(const std::vector<LinkRowKey>& keys) {
  std::vector<std::string> out;
  // A key of its symbol alone ends in a bare bar, as in "doc.on.doc|".
  for (const LinkRowKey& k : keys) out.push_back(k.symbol + "|" + k.title);
  return out;
}
std::vector<std::string> titles(const std::vector<LinkRowEntry>& menu) {
  std::vector<std::string> out;
  // The leading dash marks an entry with a divider before it, so a lost or misplaced divider fails
  // the comparison.
  for (const LinkRowEntry& e : menu) out.push_back((e.dividerBefore ? "-" : "") + e.title);
  return out;
}

TEST(LinkRowLines, KeysAndMenuByLife) {
  using V = std::vector<std::string>;
  // Some ended links carry a newer version or the editing flag, and their lists must come out the
  // same as without them.
  const struct {
    LinkLife life;
    std::optional<std::string> newer;
    bool editing;
    V keys, menu;
  } cases[] = {
      {LinkLife::live, std::nullopt, false, V{"doc.on.doc|", "slider.horizontal.3|Settings"},
       V{"Copy link", "Edit link settings\u2026", "-Turn off link\u2026"}},
      {LinkLife::live, std::nullopt, true, V{"doc.on.doc|", "slider.horizontal.3|Done"},
       V{"Copy link", "Close link settings", "-Turn off link\u2026"}},
      {LinkLife::live, "Cut 3", false,
       V{"arrow.triangle.2.circlepath|Update link", "doc.on.doc|", "slider.horizontal.3|Settings"},
       V{"Copy link", "Update link", "Edit link settings\u2026", "-Turn off link\u2026"}},
      {LinkLife::turnedOff, "Cut 3", false, V{"arrow.clockwise|Renew"}, V{"Renew link"}},
      {LinkLife::expired, std::nullopt, true, V{"arrow.clockwise|Renew"}, V{"Renew link"}},
      {LinkLife::removed, "Cut 3", false, V{}, V{}},
  };
  for (const auto& c : cases) {
    ShareLink link;
    link.life = c.life;
    link.newer = c.newer;
    EXPECT_EQ(titles(linkRowKeys(link, c.editing)), c.keys) << rawValue(c.life);
    EXPECT_EQ(titles(linkRowMenu(link, c.editing)), c.menu) << rawValue(c.life);
  }
}

TEST(LinkRowLines, UpdateHelpNamesTheNewerVersionAndTurnOffIsDestructive) {
  ShareLink link;
  // The life stays at its default, which has to be live here: only then does a newer version put
  // Update first, with Copy after it at index 1, and Turn off last in the menu.
  link.newer = "Cut 3";
  EXPECT_EQ(linkRowKeys(link, false).front().help, "Cut 3 is on the drive. Update the link to send it.");
  EXPECT_EQ(linkRowKeys(link, false)[1].help, "Copy link");
  EXPECT_TRUE(linkRowMenu(link, false).back().destructive);
  EXPECT_EQ(linkRowMenu(link, false).back().verb, LinkRowVerb::turnOff);
}

TEST(LinkRowLines, OpenNow) {
  const LinkPerson ana{"ana@x.example", "Ana", true};
  const LinkPerson bo{"bo@x.example", std::nullopt, false};
  // The short line needs exactly one invited person whose email matches; a second person, a
  // different email or an empty list gives the longer one.
  const struct {
    std::vector<LinkPerson> people;
    std::optional<std::string> openNow;
    std::optional<std::string> line;
  } cases[] = {
      {{ana}, "ana@x.example", "Open now \u00b7"},
      {{ana, bo}, "ana@x.example", "ana@x.example has it open now \u00b7"},
      {{ana}, "bo@x.example", "bo@x.example has it open now \u00b7"},
      {{}, "Someone", "Someone has it open now \u00b7"},
      {{ana}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ShareLink link;
    link.people = c.people;
    link.openNow = c.openNow;
    EXPECT_EQ(openNowText(link), c.line);
  }
}

}  // namespace
}  // namespace pelk::app::views
