#include "app/models/open_row_texts.h"

#include <cmath>

#include "app/design/labels/relative_day.h"
#include "app/models/open_elsewhere_line.h"

namespace pelk::app::views {

std::string avatarName(const OpenElsewhere& row) { return row.person.empty() ? row.device : row.person; }

std::string openRowDetail(const OpenElsewhere& row, int64_t now_ms) {
  std::string out = line(row);
  // A stale device's "since" is when it last reported, not how long the file has been open.
  if (row.state == OpenElsewhere::State::stale) return out;
  const auto since_ms = static_cast<int64_t>(std::llround(row.since * 1000.0));
  return out + " \u00B7 Since " + design::relativeDayText(since_ms, now_ms);
}

std::optional<std::string> askText(const OpenElsewhere& row) {
  // Nobody to ask: the person themself, an offline device, or a holder without a name.
  if (row.state != OpenElsewhere::State::live || row.mine) return std::nullopt;
  const auto who = holder(row);
  if (!who) return std::nullopt;
  return "Ask " + *who;
}

}  // namespace pelk::app::views
