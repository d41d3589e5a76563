/*
 * Picks a caption by visiting the scope with one overload per alternative, so a scope added to the
 * variant without a caption does not compile.
 */
#include "app/services/settings/model/settings_scope.h"

namespace pelk::app::views {
namespace {

struct Caption {
  std::string operator()(const ScopeDrive& s) const {
    // The drive's name ends the sentence with no full stop, unlike the team caption: "Studio"
    // gives "everyone on Studio".
    return "Shared settings: changes apply to everyone on " + s.name;
  }
  std::string operator()(const ScopeTeam& s) const { return "Applies to everyone in " + s.organization + "."; }
  std::string operator()(ScopeThisDevice) const {
    return "These settings apply to this device only. Your team never sees them.";
  }
  std::string operator()(ScopeThisDeviceBrief) const { return "Only this device"; }
  std::string operator()(ScopeAccount) const { return "Applies to you, in every organization."; }
};

}  // namespace

std::string scopeCaption(const SettingsScope& scope) { return std::visit(Caption{}, scope); }

}  // namespace pelk::app::views
