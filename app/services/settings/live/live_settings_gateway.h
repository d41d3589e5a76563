// What the live settings service reaches the control plane with: the vault that holds the
// session (read afresh by both senders on every request), the account model's signed-in record
// (the organization, its name and the viewer's role), the drives this device lists, the one fresh
// sign-in, and the two senders made from them: the service's own (category "settings") and the
// people sender (category "people"). Every id joined into a path goes through `segment`.
//
// Thread-safety: a value; its functions are called on the GUI thread.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/account/fresh_sign_in.h"
#include "app/account/live_settings_request.h"
#include "app/account/people_request.h"
#include "app/account/signed_in.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

struct ListedDrive {
  std::string id, name;
  bool operator==(const ListedDrive&) const = default;
};

struct LiveControlPieces {
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  QObject* context = nullptr;  // where answers come back
  account::GatewayRetry::Link link = account::GatewayRetry::Link::live();
  // The session vault, read on every request.
  std::function<std::optional<account::SignedIn>()> vault;
  // The record the account model holds while signed in, none in every other state.
  std::function<std::optional<account::SignedIn>()> signedIn;
  // The drives this device lists, in the drive list's order.
  std::function<std::vector<ListedDrive>()> drives;
  account::FreshSignIn* fresh = nullptr;
  Clock now = [] { return std::chrono::system_clock::now(); };
  desktop::AppLogger log = desktop::appLogger("settings");
  desktop::AppLogger peopleLog = desktop::appLogger("people");

  account::PeopleSide peopleSide() const { return {context, link, vault, peopleLog}; }
  account::LiveSettingsRequests own() const { return account::LiveSettingsRequests({context, link, vault, log}); }
  // The signed-in record's organization id.
  std::optional<std::string> orgID() const;
  // The first listed drive of that id's name, or "this drive".
  std::string driveName(const std::string& drive) const;
};

// The unavailable text every people request of the service passes.
inline constexpr const char* kNotOnTeam = "That isn\u2019t on your team any more, or you can\u2019t see it now.";

// An id as one path segment (see account::pathSegment).
std::string segment(const std::string& id);

// The gateway's "error" text as a page may show it: trimmed and cut to 200 grapheme clusters;
// none when there is none or nothing is left of it.
std::optional<std::string> shownError(const std::optional<std::string>& error);

}  // namespace pelk::app::views
