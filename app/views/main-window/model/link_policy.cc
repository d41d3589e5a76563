/*
 * Gives a link audience its text, "anyone" for whatever isn't team.
 */
#include "app/views/main-window/model/link_policy.h"

namespace pelk::app::views {

std::string_view rawValue(LinkAudience audience) { return audience == LinkAudience::team ? "team" : "anyone"; }

}  // namespace pelk::app::views
