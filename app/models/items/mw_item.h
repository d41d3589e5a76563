// MWItem: one listed file or folder as every view of the main window draws it, with the texts and
// keys computed from it alone: whether its bytes are here, its state line and its poster's key.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/spine/daemon/presence_records.h"
#include "app/models/badge.h"

namespace pelk::app::views {

struct MWItem {
  // Fixed by the listing.
  uint64_t id = 0;
  std::string name;
  bool isFolder = false;  // a package folder listed as a file is a file
  uint64_t size = 0;
  // False for a folder (a package too) until its summary has counted every file below it: the
  // drive gives a folder no size of its own, so its `size` says nothing until then.
  bool sizeKnown = true;
  std::optional<int64_t> modified;  // Unix milliseconds; none when the listing gave none
  // Filled in when the item is made, replaced by folder summaries and the live decoration.
  Badge badge = Badge::onlineOnly;
  std::optional<double> progress;  // 0 to 1, of a transfer under way
  bool residencyUnknown = false;   // a folder keeps it until a summary gives it a badge
  std::optional<std::string> uploadingFrom;  // the other device, with the badge remoteUpload
  std::optional<OpenElsewhere> openBy;       // files only

  bool operator==(const MWItem&) const = default;
};

// Kept offline, on this device or uploading.
bool isOnDevice(const MWItem& item);

// The presence line alone when someone has the file open elsewhere; else the badge's words, and
// ", " with the progress in whole percent (truncated) while a transfer reports one.
std::string stateText(const MWItem& item);

// The size by the byte-count formatter's decimal style (a size past the largest signed 64-bit
// count reads as that count); "—" for a folder whose files were not all counted.
std::string sizeText(const MWItem& item);

// id "-" on-device ("true"/"false") "-" extra: it changes exactly when one of the three does.
std::string posterKey(const MWItem& item, const std::optional<std::string>& extra);

}  // namespace pelk::app::views
