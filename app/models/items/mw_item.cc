/*
 * Derives an item's state text, size text and poster key from its own fields; isOnDevice judges by
 * the badge alone, and posterKey builds on it.
 */
#include "app/models/items/mw_item.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/spine/daemon/free_up_space.h"

#include "app/models/items/residency_mark.h"
#include "app/models/open_elsewhere_line.h"

namespace pelk::app::views {

bool isOnDevice(const MWItem& item) {
  return item.badge == Badge::keptOffline || item.badge == Badge::onThisMac || item.badge == Badge::uploading;
}

std::string stateText(const MWItem& item) {
  // Returns at once, so neither the badge's words nor a percentage follows the presence line.
  if (item.openBy) return line(*item.openBy);
  std::string out = item.badge == Badge::remoteUpload && !item.isFolder && item.uploadingFrom
                        ? "Uploading from " + *item.uploadingFrom
                        : std::string(badgeText(item.badge));
  // A progress that is no finite number says nothing; one outside 0 to 1 reads at its nearer end.
  if (item.progress && std::isfinite(*item.progress)) {
    // The finite check has to come first, since converting a NaN to int is undefined. The cast
    // truncates, so 0.999 reads 99% and 100% appears at 1.0 and above.
    const double fraction = std::clamp(*item.progress, 0.0, 1.0);
    out += ", " + std::to_string(static_cast<int>(fraction * 100)) + "%";
  }
  return out;
}

std::string sizeText(const MWItem& item) {
  if (!item.sizeKnown) return "\u2014";
  return byteCountText(std::min<uint64_t>(item.size, std::numeric_limits<int64_t>::max()));
}

std::string posterKey(const MWItem& item, const std::optional<std::string>& extra) {
  // A missing extra counts as an empty one: item 12 on this device then gives "12-true-".
  return std::to_string(item.id) + "-" + (isOnDevice(item) ? "true" : "false") + "-" + extra.value_or("");
}

}  // namespace pelk::app::views
