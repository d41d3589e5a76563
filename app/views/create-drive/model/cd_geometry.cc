/*
 * Splits the width between stage and step column and gives the art's move: 1000 by 800 at row 2
 * gives side 320, stage 552, move -224, -152.
 */
#include "app/views/create-drive/model/cd_geometry.h"

#include <algorithm>

namespace pelk::app::views::createdrive {

CDGeometry sheetGeometry(double width, double height, int railSlot) {
  CDGeometry g;
  g.side = std::min(height * 0.4, 320.0);
  const double spare = width - (kColumnWidth + 48 + 48);
  g.stageWidth = std::max(spare, 0.0) + 48;
  g.dropX = 52 - (spare + 48) * 0.5;
  g.dropY = railSlot * 44 + 112 + g.side * 0.05 - (height * 0.5 - 32);
  return g;
}

}  // namespace pelk::app::views::createdrive
