// The rows of the badge legend: each badge the file manager and the application draw on files, in
// the badges' own order, with its short title and one sentence. In use is left out: it is never
// shown on its own.
//
// Thread-safety: constant data.
#pragma once

#include <span>
#include <string_view>

#include "app/models/badge.h"

namespace pelk::app::views {

struct BadgeLegendRow {
  Badge badge;
  std::string_view title;
  std::string_view explanation;
};

std::span<const BadgeLegendRow> badgeLegendRows();

}  // namespace pelk::app::views
