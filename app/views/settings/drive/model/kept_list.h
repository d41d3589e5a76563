// The list of folders a drive keeps offline on this device as plain rules: the header's count and
// total, which folders a filter leaves, each row's title, and when the filter field and the fixed
// scroll area come in. Byte counts are decimal; counts in the person's locale.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/settings/model/kept_state.h"

namespace pelk::app::views {

// From this many folders on, the header offers a filter field.
inline constexpr size_t kKeptFilterFrom = 9;
// From this many visible rows on, the rows scroll inside a fixed area.
inline constexpr size_t kKeptScrollFrom = 7;

// Every folder's bytes together; a total past what 64 bits hold stays at the largest count.
uint64_t keptTotal(const std::vector<KeptFolder>& folders);
// "3 folders · 1.2 GB": always every folder of the state, whatever the filter.
std::string keptSummary(const std::vector<KeptFolder>& folders);
// The folders, in their order, whose name holds `filter` with letter case ignored; all of them for
// an empty filter. A filter of spaces is a filter.
std::vector<KeptFolder> visibleFolders(const std::vector<KeptFolder>& folders, std::string_view filter);
// "Raw · 12 GB": the name as views draw names (shownName), isolated, after a left-to-right mark.
std::string keptRowTitle(const KeptFolder& folder);
bool keptShowsFilter(size_t folders);
bool keptScrolls(size_t visibleRows);

}  // namespace pelk::app::views
