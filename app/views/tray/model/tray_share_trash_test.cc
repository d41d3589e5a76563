// The share tab by phase over lists of link lives, and the trash tab's list and Restore help.
#include <gtest/gtest.h>

#include "app/views/tray/model/tray_share.h"
#include "app/views/tray/model/tray_trash.h"

namespace pelk::app::views {
namespace {

using L = LinkLife;

// Spelled out here because tray_share.cc keeps its texts in an unnamed namespace; a change of
// wording has to be made in both files.
const TrayEmptyText kComingSoon{
    "link", "No links yet",
    "Links and reviews you send land here, with who opened them. Links are on their way to PELK DRIVE."};
const TrayEmptyText kRightClick{"link", "No links yet",
                                "Right-click a file in PELK DRIVE and choose Share. Links you send land here."};

// 9 live links and 3 ended ones, mixed: the ended ones stand at 1, 4 and 10.
std::vector<LinkLife> nineLiveThreeEnded() {
  return {L::live, L::expired, L::live, L::live, L::turnedOff, L::live, L::live, L::live,
          L::live, L::live,    L::removed, L::live};
}

TEST(TrayShare, EachPhase) {
  // The failed, denied and loading rows pass a live link to show that these phases win over the
  // links.
  const struct {
    const char* name;
    SharePhase phase;
    const char* message;
    std::vector<LinkLife> links;
    // The values are offline, empty, rows and allLinks. Of the twelve mixed lives, positions 0, 2,
    // 3, 5, 6 and 7 are the first six live ones; 8, 9 and 11 are live too but past the cap, and
    // the count of 12 takes in the three ended links.
    TrayShareLayout expected;
  } cases[] = {
      {"failed shows its message", SharePhase::failed, "The gateway said 500.", {L::live},
       {false, TrayEmptyText{"exclamationmark.triangle", "Links couldn\u2019t be read", "The gateway said 500."}, {}, {}}},
      {"denied hides its message", SharePhase::denied, "Not in this workspace.", {L::live}, {false, kComingSoon, {}, {}}},
      {"loading", SharePhase::loading, "", {L::live}, {false, kComingSoon, {}, {}}},
      {"unavailable", SharePhase::unavailable, "", {}, {false, kComingSoon, {}, {}}},
      {"ready without links", SharePhase::ready, "", {}, {false, kRightClick, {}, {}}},
      {"ready with only ended links", SharePhase::ready, "", {L::turnedOff, L::expired, L::removed},
       {false, kRightClick, {}, {}}},
      {"offline without live links", SharePhase::offline, "", {L::expired}, {true, kRightClick, {}, {}}},
      {"ready lists the first six live links and counts all twelve", SharePhase::ready, "", nineLiveThreeEnded(),
       {false, std::nullopt, {0, 2, 3, 5, 6, 7}, "12 in all, with who opened them"}},
      {"offline heads the same list", SharePhase::offline, "", nineLiveThreeEnded(),
       {true, std::nullopt, {0, 2, 3, 5, 6, 7}, "12 in all, with who opened them"}},
      {"one live link among ended ones", SharePhase::ready, "", {L::removed, L::live},
       {false, std::nullopt, {1}, "2 in all, with who opened them"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trayShareLayout(c.phase, c.message, c.links), c.expected) << c.name;
  }
}

TEST(TrayTrash, ListAndFooter) {
  // Six rows is the cap: 6 gives no footer, 7 gives "1 more" and 200 gives 200 - 6 = 194. With
  // more set, the footer drops the number and appears even for 3 rows that are all listed.
  const struct {
    size_t rows;
    bool more;
    TrayTrashList expected;
  } cases[] = {
      {0, false, {0, std::nullopt}},
      {3, false, {3, std::nullopt}},
      {6, false, {6, std::nullopt}},
      {7, false, {6, "and 1 more in the window"}},
      {200, false, {6, "and 194 more in the window"}},
      {3, true, {3, "and more in the window"}},
      {200, true, {6, "and more in the window"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trayTrashList(c.rows, c.more), c.expected) << c.rows << (c.more ? " and more" : "");
  }
}

TEST(TrayTrash, RestoreHelpNamesTheItem) {
  // The name is the last part of the path, and the flag picks between the text for a running
  // restore and the offer to start one.
  EXPECT_EQ(trashRestoreHelp("/Plans/cut v2.mov", true), "Restoring cut v2.mov\u2026");
  EXPECT_EQ(trashRestoreHelp("/Plans/cut v2.mov", false), "Restore cut v2.mov to where it was");
  // A trailing slash must not lead to an empty name: "/Reports/" reads as "Reports".
  EXPECT_EQ(trashRestoreHelp("/Reports/", false), "Restore Reports to where it was");
}

}  // namespace
}  // namespace pelk::app::views
