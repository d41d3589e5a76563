// ShareSubject: what a share sheet is about, as the sheet's header names it: the shown folder or
// one listed item, with a line of detail under its name.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>

#include "app/views/main-window/model/mw_item.h"
#include "app/views/main-window/model/mw_kind.h"
#include "app/views/main-window/model/mw_page.h"

namespace pelk::app::views {

struct ShareSubject {
  std::string name;
  std::string detail;
  MWKind kind = MWKind::folder;
  int count = 1;
  std::optional<std::string> version;
  bool operator==(const ShareSubject&) const = default;
};

// Without an item, the shown folder: its title, and the drive's name and the page's line joined by
// ", ". With one: its name, and the drive's name and (for a file) its size, joined the same way; its
// kind from its extension. A page without a drive leaves the drive's name out.
ShareSubject shareSubject(const MWPage& page, const std::optional<MWItem>& item);

}  // namespace pelk::app::views
