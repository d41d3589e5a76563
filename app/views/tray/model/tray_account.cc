/*
 * Builds a TrayAccount from the sign-in state and derives the tray's texts from it. Most of them
 * turn on onlyWorkspace, which is null for no workspace as well as for several, so callers must
 * handle both. While nobody is signed in only the status is filled, and the texts fall back on it
 * or on fixed words.
 */
#include "app/views/tray/model/tray_account.h"

#include "app/design/labels/role_mark.h"

namespace pelk::app::views {

// Points into the account's own vector, so it must not outlive the account or a change to its
// workspaces.
const TrayWorkspace* TrayAccount::onlyWorkspace() const { return workspaces.size() == 1 ? &workspaces.front() : nullptr; }

TrayAccountLine accountLine(const TrayAccount& account) {
  // A status that is present but empty still wins here, whereas identityAccessibleName passes over
  // an empty one.
  if (account.status) return {*account.status, true, ""};
  if (const TrayWorkspace* one = account.onlyWorkspace()) return {one->name, false, one->role};
  return {"All workspaces", false, ""};
}

std::string photoAccessibleName(const TrayAccount& account) {
  if (account.name.empty()) return "Account";
  std::string label = "Account: " + account.name;
  if (const TrayWorkspace* one = account.onlyWorkspace()) label += ", " + design::roleTitle(one->role);
  return label;
}

std::string menuSubtitle(const TrayAccount& account) {
  if (account.workspaces.size() < 2) return account.email;
  return std::to_string(account.workspaces.size()) + " workspaces on this device";
}

std::string identityAccessibleName(const TrayAccount& account) {
  std::string label;
  const TrayWorkspace* one = account.onlyWorkspace();
  // Empty parts are skipped before the separator is added, so a missing name leaves no leading
  // comma.
  for (const std::string& part : {account.name, menuSubtitle(account), one ? one->name : std::string()}) {
    if (part.empty()) continue;
    if (!label.empty()) label += ", ";
    label += part;
  }
  if (!label.empty()) return label;
  return account.status && !account.status->empty() ? *account.status : "Signed out";
}

TrayAccount trayAccountOf(const account::AccountState& state, const account::SignInFlow::Profile& profile,
                          bool offline, const std::optional<std::string>& status) {
  TrayAccount out;
  const account::SignedIn* session = state.session();
  if (!session) {
    if (state.waiting()) out.status = "Waiting for approval";
    else if (state.registering()) out.status = "Setting up PELK DRIVE";
    else if (state.signingIn()) out.status = "Signing in\u2026";
    else out.status = "Not signed in";
    return out;
  }
  out.name = session->name.value_or(profile.name.value_or(session->email));
  out.email = session->email;
  out.picture = session->picture ? session->picture : profile.picture;
  out.workspaces.push_back({session->orgID, session->orgName, session->email, session->role});
  out.offline = offline;
  // Offline leaves the status unset, so accountLine shows the workspace instead.
  if (!offline) out.status = status;
  return out;
}

}  // namespace pelk::app::views
