// The share sheet's subject for the window: the shown folder or one listed item, with a line of
// detail under its name.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>

#include "app/models/items/mw_item.h"
#include "app/models/items/mw_kind.h"
#include "app/models/items/mw_page.h"
#include "app/models/share_subject.h"

namespace pelk::app::views {

// Without an item, the shown folder: its title, and the drive's name and the page's line joined by
// ", ". With one: its name, and the drive's name and (for a file) its size, joined the same way; its
// kind from its extension. A page without a drive leaves the drive's name out.
ShareSubject shareSubject(const MWPage& page, const std::optional<MWItem>& item);

}  // namespace pelk::app::views
