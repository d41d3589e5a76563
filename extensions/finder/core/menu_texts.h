// The words and figures of the file manager's PELK DRIVE menu: the disabled status line that
// describes the selection, the "Keep offline" figure, the "Make Online Only" title with the plan
// behind it (whose figure is handed on to the question the application asks), and the line shown
// while bytes are still owed. Byte figures read as byteCountText writes them; other numbers are
// plain decimals. Absent sizes count 0; an unknown held figure drops the byte count from "Make
// Online Only" rather than showing a wrong one.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/file_records.h"
#include "app/spine/daemon/item_records.h"
#include "app/models/badge.h"

namespace pelk::finder {

using Items = std::vector<app::FileProviderItem>;

// The bytes making the file online only would free: what this device holds of it less what is
// still owed; none of a save still landing.
uint64_t localHeldBytes(const app::FileProviderItem& item);

// The badge a file's emblem shows, without its transfer step.
app::views::Badge badgeKind(const app::FileProviderItem& item);

std::string itemStatusLine(const app::FileProviderItem& item);
// "" for none, the item's line for one, else "3 items: 2 kept offline, 1 online only".
std::string selectionSummary(const Items& items);
// The summary, or what the selected item's readiness says of it.
std::string statusLine(const Items& items, const std::optional<app::Readiness>& readiness);

// "Keep offline (1.2 GB)": the items neither kept offline nor still landing.
std::string keepOfflineTitle(const Items& items);

struct FreeUpPlan {
  uint64_t bytes = 0;
  bool unknown = false;  // the figure is not shown and is handed on as absent
  bool operator==(const FreeUpPlan&) const = default;
};
// None unless something kept offline would be made online only.
std::optional<FreeUpPlan> freeUpPlan(const Items& items);
std::optional<std::string> freeUpTitle(const Items& items);
// "Uploading first: 3 MB still to go" while there is no plan and bytes are owed.
std::optional<std::string> uploadingFirstLine(const Items& items);

}  // namespace pelk::finder
