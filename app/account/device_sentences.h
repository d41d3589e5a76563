// The sentences of the device lists and their confirmations: action titles and verbs, what a
// sign-out or a removal costs, the outcome of a sign-out, why a list did not load, the list
// titles and the activity line of a device row. Numbers are decimal digits without grouping;
// "organization" is written with a z.
// Thread-safety: pure; activityLine makes its own formatter on every call.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/account/control_plane.h"
#include "app/spine/tokens/cost_texts.h"

namespace pelk::app::account::DeviceSentences {

// "Remove this device?", "Remove the earlier install?" or "Remove " + name + "?".
std::string removeTitle(const std::string& name, bool isThisDevice, bool isEarlierInstall);
// What the action does, as the middle of a sentence: "sign this device out", "remove " + name, ...
std::string deviceActionVerb(const ControlPlane::DeviceCallKind& kind, const std::string& name, bool isThisDevice);
std::string signOutCostLine(const std::string& name, int64_t signIns);
std::string orgSignOutCostLine(const std::string& name, const std::optional<std::string>& owner, int64_t signIns);
std::string orgRemoveLine(const std::string& name, const std::optional<std::string>& owner);
std::string removeFromOneOrgLine(const std::string& name, const std::string& org, int64_t otherOrgs);
// Nothing when the gateway ended any session; else that there was nothing to sign out.
std::optional<std::string> signOutOutcomeLine(const std::string& name, int64_t sessionsEnded, bool isOwnDevice);
std::string couldNotLoadLine(const std::string& subject, bool signInEnded);
std::string teamDevicesTitle(const std::optional<std::string>& org);
// The explanation beside the command that restarts the cloud link, with what stays owed through it
// (a byte-count text); the safeguards' cost lines own it, so the device views use that one.
using spine::restartCloudLinkText;

// "active now", "not active yet", "signed out", "last active " + R or "signed out · last active "
// + R, R being the last activity relative to now in en_US words ("2 minutes ago"): calendar
// components in the process's time zone, the largest one that is not zero.
std::string activityLine(const std::optional<ControlPlane::Date>& lastActivity, bool hasLiveSessions,
                         bool isThisDevice, ControlPlane::Date now);

}  // namespace pelk::app::account::DeviceSentences
