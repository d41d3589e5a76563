// The verbs the shell hands every item view, made from the window's actions: open and details are
// the shell's own (what opening an item does, select it and show the inspector); the rest are the
// window's actions of the same meaning. A verb whose action the window left empty stays empty.
//
// Thread-safety: GUI thread, like the closures it builds.
#pragma once

#include <functional>

#include "app/views/values/mw_actions.h"

namespace pelk::app::views {

MWItemVerbs shellItemVerbs(const MWActions& act, std::function<void(const MWItem&)> open,
                           std::function<void(const MWItem&)> details);

}  // namespace pelk::app::views
