// What a column island shows: its count line, which body it draws (items always win over the
// listing's phase), whether a failure reads as a refused access, and when it warns that everything
// in it is in the cloud while offline.
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>

#include "app/models/items/mw_page.h"

namespace pelk::app::views {

enum class ColumnBody { rows, noAccess, failure, listing, empty };

// A refusal mentions, in any case, "forbidden", "denied", "not permitted" or "no access".
bool isAccessRefusal(std::string_view message);
ColumnBody columnBody(const MWColumn& column);

// "1 item", "1,234 items" (the count grouped as `locale` groups numbers; empty: the default
// locale); empty for no items.
std::string itemCountText(size_t count, const std::string& locale = {});

// Offline, with at least one file and none of its files on this device; folders do not count.
bool showsOfflineNotice(const std::vector<MWItem>& items, bool offline);

}  // namespace pelk::app::views
