// The step rail of the new-drive sheet: which steps may be jumped to, and each bar's tone. The
// current step is always reachable, earlier ones while the name is unacceptable too; nothing else
// while the draft is locked.
//
// Thread-safety: pure.
#pragma once

#include <string>

#include "app/views/create-drive/model/cd_draft.h"

namespace pelk::app::views::createdrive {

bool stepReachable(CDStep step, CDStep at, bool named, bool locked);

// A step before the current one, the current one, or one after it.
enum class CDBar { done, current, ahead };
CDBar barOf(CDStep step, CDStep at);

// "<title>, step <n> of 4".
std::string stepLabel(CDStep step);

}  // namespace pelk::app::views::createdrive
