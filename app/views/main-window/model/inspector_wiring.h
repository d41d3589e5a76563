// What the inspector of the selected item is given: the item and page it describes, the person's
// role as the workspace writes it, and its keys' actions, each holding its own copy of the item
// taken when the wiring is made. Access opens the drive's access settings; a page without a drive
// gives an access key that does nothing.
//
// Thread-safety: GUI thread, like the closures it builds.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/views/values/mw_actions.h"
#include "app/models/items/mw_item.h"
#include "app/models/items/mw_page.h"

namespace pelk::app::views {

struct InspectorWiring {
  MWItem item;
  std::optional<std::string> role;  // unchanged, not lowercased; none without a workspace
  std::function<void()> keep;
  std::function<void()> reveal;
  std::function<void()> share;
  std::function<void()> access;
  std::function<void()> versions;
  bool shareSoon = false;
};

InspectorWiring inspectorFor(const MWItem& item, const MWPage& page, const std::optional<std::string>& role,
                             const MWActions& act);

}  // namespace pelk::app::views
