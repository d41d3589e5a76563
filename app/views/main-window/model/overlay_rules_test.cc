// What the overlay slot holds for each overlay with and without transfers, where the pill keeps
// from the inspector, and how wide the alerts column grows.
#include <gtest/gtest.h>

#include "app/views/main-window/model/overlay_rules.h"

namespace pelk::app::views {
namespace {

TEST(OverlayRules, TheSlotHoldsTheOpenOverlayAndThePillOnlyWithNoneOpenAndTransfersInFlight) {
  const struct {
    const char* name;
    std::optional<MWOverlay> overlay;
    bool transfersEmpty;
    OverlaySlotView view;
  } cases[] = {
      {"nothing open, transfers moving", std::nullopt, false, OverlaySlotView::transfersPill},
      {"nothing open, no transfers", std::nullopt, true, OverlaySlotView::nothing},
      {"workspaces, transfers moving", MWOverlay::workspaces, false, OverlaySlotView::workspaceList},
      {"workspaces, no transfers", MWOverlay::workspaces, true, OverlaySlotView::workspaceList},
      {"the tray replaces the pill", MWOverlay::transfers, false, OverlaySlotView::transfersTray},
      {"the tray with nothing left", MWOverlay::transfers, true, OverlaySlotView::transfersTray},
      {"the drive menu hides the pill", MWOverlay::driveMenu, false, OverlaySlotView::nothing},
      {"the drive menu, no transfers", MWOverlay::driveMenu, true, OverlaySlotView::nothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlaySlotView(c.overlay, c.transfersEmpty), c.view) << c.name;
  }
}

TEST(OverlayRules, ThePillKeepsClearOfTheInspector) {
  EXPECT_EQ(transfersPillTrailing(true), 352);
  EXPECT_EQ(transfersPillTrailing(false), 16);
}

TEST(OverlayRules, TheAlertsColumnGrowsTo880AndEndsWhereTheContentEnds) {
  const struct {
    double window;
    double trailing;  // the content column's trailing inset: the edge inset, or clear of the inspector
    double width;
  } cases[] = {{1280, 16, 880}, {1000, 16, 880}, {999, 16, 879}, {960, 16, 840}, {960, 352, 504},
               {1336, 352, 880}, {1335, 352, 879}, {456, 352, 0}, {104, 16, 0}, {60, 16, 0}, {0, 16, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(alertsWidth(c.window, c.trailing), c.width) << c.window << " " << c.trailing;
  }
}

}  // namespace
}  // namespace pelk::app::views
