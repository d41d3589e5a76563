// TrayAccount: who is signed in, as the tray's header and account menu show it, and the texts they
// derive from it: the account line (a status, the one workspace with its role, or "All
// workspaces"), the photo's and the menu's identity's accessible names, the menu's second line and its workspace
// line. And
// the account as the tray reads it off the account model's state and profile.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/account/account_state.h"
#include "app/account/sign_in_flow.h"

namespace pelk::app::views {

struct TrayWorkspace {
  std::string id;
  std::string name;
  std::string email;
  std::string role;
  bool operator==(const TrayWorkspace&) const = default;
};

struct TrayAccount {
  std::string name;
  std::string email;
  std::optional<std::string> picture;
  std::vector<TrayWorkspace> workspaces;
  std::optional<std::string> status;  // replaces the workspace line when present
  bool offline = false;
  bool operator==(const TrayAccount&) const = default;

  // The one workspace, when there is exactly one.
  const TrayWorkspace* onlyWorkspace() const;
};

// The header's account line: the status when present, else the one workspace's name, else "All
// workspaces". `isStatus` tells which colour it takes (a status is tertiary, the rest secondary);
// `role` is the one workspace's role beside its name (empty otherwise).
struct TrayAccountLine {
  std::string text;
  bool isStatus = false;
  std::string role;
  bool operator==(const TrayAccountLine&) const = default;
};
TrayAccountLine accountLine(const TrayAccount& account);

// "Account: " + the name, and with exactly one workspace ", " + its role's title ("Admin"); with
// no name (nobody signed in) "Account" alone, as the window's account button is read.
std::string photoAccessibleName(const TrayAccount& account);
// The account menu's identity block read as one element: the name, the menu's second line and the
// one workspace, those present, joined with ", "; with none of them (nobody signed in) the status
// the header shows ("Not signed in"), else "Signed out", so the blank picture is never read empty.
std::string identityAccessibleName(const TrayAccount& account);
// The menu's line under the name: the email address with fewer than two workspaces, else "2
// workspaces on this device".
std::string menuSubtitle(const TrayAccount& account);

// The account the header shows for the account model's state: the status "Waiting for approval",
// "Setting up PELK DRIVE", "Not signed in" or "Signing in…" with nothing else while not signed in;
// signed in, the record's name (else the profile's, else the email), its email, its picture (else
// the profile's), its one workspace, `offline`, and `status` unless offline.
TrayAccount trayAccountOf(const account::AccountState& state, const account::SignInFlow::Profile& profile,
                          bool offline, const std::optional<std::string>& status);

}  // namespace pelk::app::views
