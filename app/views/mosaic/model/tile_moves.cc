/*
 * Finds the tile a key leads to by index for left, right, first and last, and by geometry for up
 * and down. The early returns leave a valid current index by the time rows are searched.
 */
#include "app/views/mosaic/model/tile_moves.h"

#include <cmath>
#include <cstddef>

namespace pelk::app::views {

std::optional<int> tileMove(const std::vector<MosaicLayout::Row>& rows, std::optional<int> current, MoveKey key) {
  if (rows.empty()) return std::nullopt;
  const auto total = static_cast<int>(rows.back().range.end);
  if (total <= 0) return std::nullopt;
  if (key == MoveKey::first || key == MoveKey::last) return key == MoveKey::first ? 0 : total - 1;
  // An index left over from a longer mosaic enters at an end like no current tile.
  if (!current || *current < 0 || *current >= total)
    return key == MoveKey::down || key == MoveKey::right ? 0 : total - 1;
  if (key == MoveKey::left) return *current > 0 ? std::optional<int>(*current - 1) : std::nullopt;
  if (key == MoveKey::right) return *current + 1 < total ? std::optional<int>(*current + 1) : std::nullopt;

  std::size_t at = 0;
  while (at < rows.size() && !(*current >= rows[at].range.begin && *current < rows[at].range.end)) ++at;
  if (at == rows.size()) return std::nullopt;
  if ((key == MoveKey::up && at == 0) || (key == MoveKey::down && at + 1 == rows.size())) return std::nullopt;
  const MosaicLayout::Row& from = rows[at];
  const MosaicLayout::Frame& f = from.frames[static_cast<std::size_t>(*current - from.range.begin)];
  const double centre = f.x + f.width / 2;
  const MosaicLayout::Row& to = rows[key == MoveKey::up ? at - 1 : at + 1];
  std::optional<int> best;
  double nearest = 0;
  for (std::size_t i = 0; i < to.frames.size(); ++i) {
    const MosaicLayout::Frame& g = to.frames[i];
    // Zero within the tile, else the distance to its nearer edge: a centre of 601 is 5 past a tile
    // ending at 596 but 3 short of one starting at 604, so the second wins.
    const double away = centre < g.x ? g.x - centre : centre >= g.x + g.width ? centre - (g.x + g.width) : 0;
    // Strictly less, so the earlier of two equally near tiles stays.
    if (!best || away < nearest) {
      best = static_cast<int>(to.range.begin) + static_cast<int>(i);
      nearest = away;
    }
  }
  return best;
}

}  // namespace pelk::app::views
