/*
 * Lays pictures out in rows that fill the width at heights near a target, and refits finished rows
 * to another width. Rows are filled greedily from the cleaned aspects, and each row's rounded
 * height sets where the next begins. Refitting keeps which items share a row and only rescales
 * them, so nothing jumps between rows. Positions are summed unrounded and rounded only when a
 * frame is written, so rounding errors do not build up along a row.
 */
#include "app/views/mosaic/model/mosaic_layout.h"

#include <cmath>

namespace pelk::app::views::MosaicLayout {
namespace {

// Half away from zero.
double rounded(double v) { return std::round(v); }

double cleaned(double aspect) {
  if (!(aspect > 0) || !std::isfinite(aspect)) return 1;
  if (aspect < 0.25) return 0.25;
  if (aspect > 5) return 5;
  return aspect;
}

// A row stretched to fill the width at the unrounded height `h`.
Row justifiedRow(const std::vector<double>& aspects, Range range, double y, double h, double width, double gap) {
  Row row{range, y, rounded(h), {}, true};
  row.frames.reserve(static_cast<size_t>(range.size()));
  double x = 0;
  for (std::ptrdiff_t i = range.begin; i < range.end; ++i) {
    const double w = h * aspects[static_cast<size_t>(i)];
    const double left = rounded(x);
    // The last frame takes the width itself as its right edge, so rounding leaves no sliver at the
    // end of the row.
    const double right = i + 1 == range.end ? width : rounded(x + w);
    row.frames.push_back({left, y, right - left, row.height});
    x += w + gap;
  }
  return row;
}

// The last items at the target height, ending short of the width.
Row lastRow(const std::vector<double>& aspects, Range range, double y, double target, double gap) {
  Row row{range, y, rounded(target), {}, false};
  row.frames.reserve(static_cast<size_t>(range.size()));
  double x = 0;
  for (std::ptrdiff_t i = range.begin; i < range.end; ++i) {
    const double w = target * aspects[static_cast<size_t>(i)];
    const double left = rounded(x);
    row.frames.push_back({left, y, rounded(x + w) - left, row.height});
    x += w + gap;
  }
  return row;
}

}  // namespace

std::vector<Row> rows(const std::vector<double>& given, double width, double target, double gap) {
  std::vector<Row> result;
  if (!(width > 0) || !(target > 0) || given.empty()) return result;
  std::vector<double> aspects;
  aspects.reserve(given.size());
  for (double a : given) aspects.push_back(cleaned(a));
  const auto count = static_cast<std::ptrdiff_t>(aspects.size());
  result.reserve(aspects.size() / 3 + 1);

  std::ptrdiff_t start = 0;
  double y = 0;
  while (start < count) {
    std::ptrdiff_t next = start;  // the index after the last item taken
    double sum = 0;
    double h = 0;
    bool last = false;
    for (;;) {
      sum += aspects[static_cast<size_t>(next)];
      ++next;
      const auto n = static_cast<double>(next - start);
      // The height at which n items and their n - 1 gaps fill the width exactly. With width 1000,
      // gap 10 and aspects of 1.5, two items give 990 / 3 = 330 and three give 980 / 4.5 = 217.8;
      // for a target of 240 the taking stops at three.
      h = (width - gap * (n - 1)) / sum;
      if (!(h > target)) break;
      // The items ran out while the row still stood above the target. Stretching it would make a
      // few pictures very tall, so it is laid at the target height instead.
      if (next == count) {
        last = true;
        break;
      }
    }
    if (last) {
      result.push_back(lastRow(aspects, {start, count}, y, target, gap));
      break;
    }
    const std::ptrdiff_t n = next - start;
    // A lone item cannot be given back: the row would be empty and `start` would never move on.
    if (n >= 2) {
      // Without the last item taken the row stands above the target; keep whichever height lies
      // nearer to it in ratio, the fuller row on a tie.
      const double without = (width - gap * static_cast<double>(n - 2)) / (sum - aspects[static_cast<size_t>(next - 1)]);
      // Logarithms compare ratios, so twice the target is as far off as half of it. In the example
      // above 217.8 is nearer to 240 than 330 is, and three items stay; for a target of 300 the
      // third would go back and start the next row.
      if (std::abs(std::log(without / target)) < std::abs(std::log(h / target))) {
        --next;
        h = without;
      }
    }
    Row row = justifiedRow(aspects, {start, next}, y, h, width, gap);
    y += gap + row.height;
    result.push_back(std::move(row));
    start = next;
  }
  return result;
}

std::vector<Row> rejustify(const std::vector<Row>& given, double from, double to, double gap) {
  // A change under half a unit returns the rows untouched, and the negated tests send NaN widths
  // the same way.
  if (!(from > 0) || !(to > 0) || !(std::abs(to - from) >= 0.5)) return given;
  std::vector<Row> result;
  result.reserve(given.size());
  double scale = to / from;
  double y = 0;
  for (const Row& old : given) {
    if (old.justified) {
      // Gaps keep their size, so only the width left for pictures is scaled. Three items with gap
      // 10 going from 1000 to 1490 scale by 1470 / 980 = 1.5, not 1.49. `from` must be the width
      // the rows were laid out for.
      const double g = gap * static_cast<double>(old.range.size() - 1);
      const double stretched = from - g <= 1 ? 1 : from - g;
      // The scale outlives the row: an unjustified last row takes that of the justified row before
      // it and keeps in step with it, or plain to / from when there is none.
      scale = (to - g) / stretched;
    }
    Row row{old.range, y, rounded(old.height * scale), {}, old.justified};
    row.frames.reserve(old.frames.size());
    double x = 0;
    for (size_t i = 0; i < old.frames.size(); ++i) {
      const double w = scale * old.frames[i].width;
      const double left = rounded(x);
      const double right = old.justified && i + 1 == old.frames.size() ? to : rounded(x + w);
      row.frames.push_back({left, y, right - left, row.height});
      x += w + gap;
    }
    y += gap + row.height;
    result.push_back(std::move(row));
  }
  return result;
}

}  // namespace pelk::app::views::MosaicLayout
