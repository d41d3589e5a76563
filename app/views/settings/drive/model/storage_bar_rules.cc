/*
 * Turns a storage model into widths on the bar, and a pointer's place or a step back into a limit
 * in GB. barFigures fixes the order that limitPosition and gbAt rely on when they index the
 * widths: two segments before the cache, the cache at 2, the headroom at 3. The widths passed to
 * them must therefore come from the same model's figures. The bar's totals are summed as doubles,
 * so huge figures lose digits but do not wrap.
 */
#include "app/views/settings/drive/model/storage_bar_rules.h"

#include <algorithm>
#include <cmath>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {
namespace {

constexpr uint64_t kGB = 1000000000;

}  // namespace

uint64_t limitBytes(int64_t gb) {
  if (gb <= 0) return 0;
  const uint64_t whole = static_cast<uint64_t>(gb);
  // Divides before multiplying, because the product itself could wrap: the largest count that fits
  // is 18446744073.
  return whole > UINT64_MAX / kGB ? UINT64_MAX : whole * kGB;
}

std::vector<uint64_t> barFigures(const StorageModel& m) {
  return {m.kept, m.waiting, m.cache, m.headroom, m.other, m.free};
}

std::vector<double> segmentWidths(const std::vector<uint64_t>& figures, double width, double least) {
  std::vector<double> widths(figures.size(), 0);
  if (figures.empty()) return widths;
  double total = 0;
  for (uint64_t f : figures) total += static_cast<double>(f);
  // Written as a negation so that a NaN width also gives all zeros.
  if (total == 0 || !(width > 0)) return widths;
  for (std::size_t i = 0; i < figures.size(); ++i) widths[i] = width * (static_cast<double>(figures[i]) / total);
  double raise = 0;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (figures[i] != 0 && widths[i] < least) {
      raise += least - widths[i];
      widths[i] = least;
    }
  }
  std::size_t widest = 0;
  for (std::size_t i = 1; i < widths.size(); ++i)
    if (widths[i] > widths[widest]) widest = i;
  widths[widest] = std::max(widths[widest] - raise, 0.0);
  return widths;
}

std::optional<double> limitPosition(const StorageModel& m, const std::vector<double>& w) {
  if (!m.limit || w.size() < 4) return std::nullopt;
  double p = w[0] + w[1];
  if (m.headroom == 0 && *m.limit < m.cache) {
    // The cache is above the limit here, so it can't be 0.
    p += static_cast<double>(*m.limit) / static_cast<double>(m.cache) * w[2];
  } else {
    p += w[2] + w[3];
  }
  return p;
}

double markerLeading(double position, double width) { return std::min(width - 4, std::max(position - 2, 0.0)); }

int64_t gbAt(double x, const std::vector<double>& w, const StorageModel& m, int64_t maxGB, int64_t gb) {
  double sum = 0;
  for (double width : w) sum += width;
  if (!(sum > 0) || w.size() < 2) return gb;
  const double d = std::max(x - w[0] - w[1], 0.0);
  double total = 0;
  for (uint64_t f : barFigures(m)) total += static_cast<double>(f);
  const double tens = std::round(d / sum * total / 1e9 / 10);
  const int64_t g = 10 * static_cast<int64_t>(tens);
  // Bounded after rounding, so a maximum off the tens can be reached: 95 rounds to 100, then comes
  // down to 95.
  return std::min(std::max<int64_t>(maxGB, 10), std::max<int64_t>(g, 10));
}

int64_t steppedGB(int64_t gb, int64_t delta, int64_t maxGB) {
  return std::min(std::max<int64_t>(maxGB, 10), std::max<int64_t>(gb + delta, 10));
}

std::string storageSummary(const StorageModel& m, int64_t gb) {
  std::string s = byteCountText(m.kept) + " kept offline, " + byteCountText(m.waiting) + " waiting to upload, " +
                  byteCountText(m.cache) + " cache";
  if (m.limit) s += ", limit " + byteCountText(limitBytes(gb));
  return s + ", " + byteCountText(m.headroom + m.free) + " free";
}

std::string limitTip(int64_t gb) { return "Limit " + byteCountText(limitBytes(gb)); }

}  // namespace pelk::app::views
