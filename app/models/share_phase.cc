/*
 * Maps SharePhase to and from its raw names by scanning one table in both directions.
 */
#include "app/models/share_phase.h"

#include <array>
#include <utility>

namespace pelk::app::views {
namespace {

constexpr std::array<std::pair<SharePhase, std::string_view>, 6> kPhases = {{
    {SharePhase::failed, "failed"},
    {SharePhase::denied, "denied"},
    {SharePhase::ready, "ready"},
    {SharePhase::loading, "loading"},
    {SharePhase::offline, "offline"},
    {SharePhase::unavailable, "unavailable"},
}};

}  // namespace

std::string_view rawValue(SharePhase phase) {
  for (const auto& [p, name] : kPhases)
    if (p == phase) return name;
  // Reached only by a phase without a row in kPhases.
  return {};
}

// The match is exact, so "Ready" or an empty text gives nullopt.
std::optional<SharePhase> sharePhaseFromRaw(std::string_view raw) {
  for (const auto& [p, name] : kPhases)
    if (name == raw) return p;
  return std::nullopt;
}

}  // namespace pelk::app::views
