// SettingsScope: to whom a page's settings apply, and the caption under the page's title that says
// so.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <string>
#include <variant>

namespace pelk::app::views {

struct ScopeDrive {
  std::string name;
};
struct ScopeTeam {
  std::string organization;
};
struct ScopeThisDevice {};
struct ScopeThisDeviceBrief {};
struct ScopeAccount {};
using SettingsScope = std::variant<ScopeDrive, ScopeTeam, ScopeThisDevice, ScopeThisDeviceBrief, ScopeAccount>;

std::string scopeCaption(const SettingsScope& scope);

}  // namespace pelk::app::views
