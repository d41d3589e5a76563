/*
 * Joins the settings pages' figure lines from text the byte-count and date formatters return.
 */
#include "app/services/settings/model/settings_lines.h"

#include "app/design/labels/posix_date_formatter.h"
#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {

std::string storageUsageLine(uint64_t used, std::optional<uint64_t> limit, uint64_t free) {
  std::string line = byteCountText(used) + " used";
  // Zero is a limit like any other and prints "0 bytes limit"; the part drops out only when the
  // optional is empty.
  if (limit) line += " \u00B7 " + byteCountText(*limit) + " limit";
  return line + " \u00B7 " + byteCountText(free) + " free";
}

std::string offlineSinceLine(std::optional<int64_t> lastUpdatedMs) {
  if (!lastUpdatedMs) return "Offline. Nothing loaded yet.";
  return "Offline. Last updated " + design::posixDateText(u"h:mm a", *lastUpdatedMs);
}

}  // namespace pelk::app::views
