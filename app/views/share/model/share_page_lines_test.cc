/*
 * Checks the links page's list and text functions against small links built in memory. The list
 * tests turn positions back into ids, so a failure names links rather than indexes. The table
 * tests take the shown positions from shownLinks first and hand them on with the same vector,
 * because a position means something only for the vector it was taken from.
 */
#include "app/views/share/model/share_page_lines.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

// The defaults give a live link that nobody has opened, so a case spells out only what it is
// about.
ShareLink at(const std::string& id, const std::string& place, LinkLife life = LinkLife::live, int64_t opens = 0) {
  ShareLink l;
  l.id = id;
  l.place = place;
  l.life = life;
  l.opens = opens;
  return l;
}

// The positions index `links` unchecked, so they must come from that same vector.
std::vector<std::string> ids(const std::vector<ShareLink>& links, const std::vector<size_t>& at) {
  std::vector<std::string> out;
  for (size_t i : at) out.push_back(links[i].id);
  return out;
}

TEST(SharePageLists, ShowsTheDrivesLinksByExactPlace) {
  // Near misses surround the real matches: "Media Old" and "Media,Trailers" lack the exact ", "
  // after the name, "media" differs in case and "Médias" in its accent. "Media, " counts although
  // nothing follows the separator.
  const std::vector<ShareLink> links{at("a", "Media"), at("b", "Media Old"), at("c", "Media, Trailers"), at("d", "media"),
                                     at("e", "Media,Trailers"), at("f", "Médias"), at("g", "Media, ")};
  EXPECT_EQ(ids(links, shownLinks(links, "Media")), (std::vector<std::string>{"a", "c", "g"}));
  EXPECT_EQ(shownLinks(links, std::nullopt).size(), links.size());
  EXPECT_TRUE(shownLinks(links, "Med").empty());
}

TEST(SharePageLists, SplitsLiveFromEndedInOrder) {
  // The lives are interleaved to show that both lists keep the order. Link c is live but placed on
  // X, so it must be missing from both: the split works from the shown positions, not from all
  // links.
  const std::vector<ShareLink> links{at("a", "M", LinkLife::expired), at("b", "M"), at("c", "X"),
                                     at("d", "M", LinkLife::removed), at("e", "M", LinkLife::turnedOff), at("f", "M")};
  const std::vector<size_t> shown = shownLinks(links, "M");
  EXPECT_EQ(ids(links, liveLinks(links, shown)), (std::vector<std::string>{"b", "f"}));
  EXPECT_EQ(ids(links, endedLinks(links, shown)), (std::vector<std::string>{"a", "d", "e"}));
}

TEST(SharePageLines, CountsLine) {
  // Opens are summed over live and ended links alike: 3 + 0 + 2 gives 5. The ended and opens parts
  // drop out at zero while the live part stays, as in "0 live · 1 ended".
  const struct {
    std::vector<ShareLink> links;
    bool everyone;
    const char* line;
  } cases[] = {
      {{at("a", "M", LinkLife::live, 3), at("b", "M", LinkLife::live, 0), at("c", "M", LinkLife::expired, 2)},
       false,
       "2 live \u00b7 1 ended \u00b7 5 opens"},
      {{at("a", "M", LinkLife::live, 1)}, true, "1 live \u00b7 1 open \u00b7 everyone\u2019s"},
      {{at("a", "M", LinkLife::live, 0), at("b", "M", LinkLife::live, 0)}, false, "2 live"},
      {{at("a", "M", LinkLife::turnedOff, 0)}, false, "0 live \u00b7 1 ended"},
      {{at("a", "M", LinkLife::live, 12000)}, false, "1 live \u00b7 12000 opens"},
  };
  for (const auto& c : cases) {
    const std::vector<size_t> shown = shownLinks(c.links, std::nullopt);
    EXPECT_EQ(countsLine(c.links, shown, c.everyone), c.line);
  }
}

TEST(SharePageLines, SubtitleInEachPhase) {
  const std::vector<ShareLink> some{at("a", "Media", LinkLife::live, 1)};
  const std::vector<ShareLink> none;
  // Loading and unavailable ignore a shown link, while failed and offline still count it. With
  // nothing shown, a drive's name wins over `everyone`: "Media" with true gives the Media line,
  // not the team's.
  const struct {
    SharePhase phase;
    // A pointer lets the rows share the two lists above, which outlive the table.
    const std::vector<ShareLink>* links;
    std::optional<std::string> drive;
    bool everyone;
    const char* line;
  } cases[] = {
      {SharePhase::loading, &some, std::nullopt, false, "Reading\u2026"},
      {SharePhase::unavailable, &some, std::nullopt, false, "Links and reviews you send"},
      {SharePhase::unavailable, &none, "Media", false, "Links to files and folders on Media"},
      {SharePhase::ready, &some, std::nullopt, false, "1 live \u00b7 1 open"},
      {SharePhase::failed, &some, "Media", false, "1 live \u00b7 1 open"},
      {SharePhase::offline, &some, std::nullopt, true, "1 live \u00b7 1 open \u00b7 everyone\u2019s"},
      {SharePhase::ready, &none, std::nullopt, true, "Every link on your team"},
      {SharePhase::ready, &none, std::nullopt, false, "Links you send"},
      {SharePhase::ready, &none, "Media", true, "Links to files and folders on Media"},
      // Links on other drives leave this drive's page without a shown link.
      {SharePhase::ready, &some, "Cuts", false, "Links to files and folders on Cuts"},
      {SharePhase::denied, &none, std::nullopt, false, "Links you send"},
  };
  for (const auto& c : cases) {
    const std::vector<size_t> shown = shownLinks(*c.links, c.drive);
    EXPECT_EQ(pageSubtitle(c.phase, *c.links, shown, c.drive, c.everyone), c.line) << rawValue(c.phase);
  }
}

TEST(SharePageLines, NoLinksTitle) {
  EXPECT_EQ(noLinksTitle(std::nullopt), "No links yet");
  EXPECT_EQ(noLinksTitle("Media"), "No links on Media yet");
}

}  // namespace
}  // namespace pelk::app::views
