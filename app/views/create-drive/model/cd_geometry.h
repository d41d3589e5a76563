// Where the new-drive sheet puts its parts in an area W x H: the art's side, the stage's width
// beside the 400-point step column, and how far the art moves to land on its rail row (52 points
// from the leading edge, 44 points a row).
//
// Thread-safety: pure.
#pragma once

namespace pelk::app::views::createdrive {

inline constexpr double kColumnWidth = 400;
inline constexpr double kColumnTrailing = 48, kColumnTop = 104, kColumnBottom = 80;

struct CDGeometry {
  double side = 0;
  double stageWidth = 0;
  double dropX = 0, dropY = 0;
  bool operator==(const CDGeometry&) const = default;
};

CDGeometry sheetGeometry(double width, double height, int railSlot);

}  // namespace pelk::app::views::createdrive
