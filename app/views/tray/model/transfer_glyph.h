// What a transfer row's glyph draws: a residency mark with the failed badge (no progress, not
// paused) for a row drawn as failed, otherwise the uploading badge (something owed, or a landing)
// or the downloading badge, at the row's progress, paused while the download waits by itself or
// its landing waits.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>

#include "app/models/transfer.h"
#include "app/models/badge.h"

namespace pelk::app::views {

struct TransferGlyph {
  Badge badge = Badge::downloading;
  std::optional<double> progress;
  bool paused = false;
  bool operator==(const TransferGlyph&) const = default;

  static TransferGlyph of(const models::Transfer& row);
};

// The whole percentage a progress reads: 0 below 0 (and for a fraction that is no number), 100 at
// 1 and above, otherwise the fraction times 100 rounded down (0.999 reads 99) as
// design::truncatedPercent counts it.
long long wholePercent(double fraction);
// wholePercent followed by "%".
std::string percentText(double fraction);

}  // namespace pelk::app::views
