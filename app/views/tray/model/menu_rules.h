// The tray window's own rules, over plain values: the account line the header shows for the
// account, the agents and the drives' reach; which alerts stand above the tabs; which recent
// places the Drives tab lists.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/account_state.h"
#include "app/account/sign_in_flow.h"
#include "app/spine/daemon/drive_records.h"
#include "app/views/tray/model/tray_account.h"

namespace pelk::app::views {

// What the account line reads of the agents and drives.
struct MenuReadings {
  std::string agentStatus;              // the agents' own status line; "Running" when they run
  bool backendAnswered = false;         // some drive has been online
  std::vector<std::optional<Reach>> reaches;  // each mount's, in list order
};

// Any drive's reach present and unreachable.
bool anyUnreachable(const std::vector<std::optional<Reach>>& reaches);

// A signed-in account's status: none while offline; none once the agents run and a drive has
// answered; "Connecting…" while they run and none has; otherwise the agents' own text.
std::optional<std::string> signedInStatus(bool offline, std::string_view agentStatus, bool backendAnswered);

// The header's account: the status of each state but signed in; signed in, the record's account
// with `offline` and the status above.
TrayAccount menuAccount(const account::AccountState& state, const account::SignInFlow::Profile& profile,
                        const MenuReadings& readings);

// The headline of the first mount (list order) whose reach is unreachable, when it has one; only
// that drive's line shows, however many are unreachable.
std::optional<std::string> reachAlert(const std::vector<std::optional<Reach>>& reaches);

// The Recovery Kit's place in the alerts: its key entry while open, else the callout while drives
// stayed closed after the hand-over, else nothing.
enum class RecoveryAlert { none, callout, entry };
RecoveryAlert recoveryAlert(bool recovering, int64_t closedAfterHandover);

// Of the recent places accepted inside the mounts (their folder flags, in stored order): whether
// the section shows at all (some were accepted), and the positions of the rows it lists: the
// first four folders.
struct RecentRows {
  bool section = false;
  std::vector<size_t> rows;
  bool operator==(const RecentRows&) const = default;
};
inline constexpr size_t kRecentFoldersShown = 4;
RecentRows recentRows(const std::vector<bool>& acceptedIsFolder);

}  // namespace pelk::app::views
