/*
 * Reduces what is known of the account, agents and drives to what the tray window shows.
 * menuAccount asks anyUnreachable once and gives the answer to both signedInStatus and
 * trayAccountOf, so the offline flag and the silenced status can't disagree.
 */
#include "app/views/tray/model/menu_rules.h"

namespace pelk::app::views {

bool anyUnreachable(const std::vector<std::optional<Reach>>& reaches) {
  for (const auto& r : reaches)
    if (r && r->state == Reach::State::unreachable) return true;
  return false;
}

std::optional<std::string> signedInStatus(bool offline, std::string_view agentStatus, bool backendAnswered) {
  if (offline) return std::nullopt;
  // The agents' state arrives as text and must match exactly; any other text is shown as it is.
  if (agentStatus == "Running") {
    if (backendAnswered) return std::nullopt;
    return "Connecting\u2026";
  }
  return std::string(agentStatus);
}

TrayAccount menuAccount(const account::AccountState& state, const account::SignInFlow::Profile& profile,
                        const MenuReadings& readings) {
  const bool offline = anyUnreachable(readings.reaches);
  return trayAccountOf(state, profile, offline, signedInStatus(offline, readings.agentStatus, readings.backendAnswered));
}

std::optional<std::string> reachAlert(const std::vector<std::optional<Reach>>& reaches) {
  // Stops at the first unreachable drive even if its line is empty; later ones are not tried.
  for (const auto& r : reaches)
    if (r && r->state == Reach::State::unreachable) return r->line();
  return std::nullopt;
}

RecoveryAlert recoveryAlert(bool recovering, int64_t closedAfterHandover) {
  if (recovering) return RecoveryAlert::entry;
  if (closedAfterHandover >= 1) return RecoveryAlert::callout;
  return RecoveryAlert::none;
}

RecentRows recentRows(const std::vector<bool>& acceptedIsFolder) {
  RecentRows out;
  out.section = !acceptedIsFolder.empty();
  // Positions count files too: file, folder, file, folder gives 1 and 3.
  for (size_t i = 0; i < acceptedIsFolder.size() && out.rows.size() < kRecentFoldersShown; ++i)
    if (acceptedIsFolder[i]) out.rows.push_back(i);
  return out;
}

}  // namespace pelk::app::views
