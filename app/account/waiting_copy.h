// The waiting device's screen: which way it can be approved, its title and texts, whether its code
// is shown and how often it asks for its standing; the short headline of the first-run window;
// and the names of the person's other approved devices, read from their device list.
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/standing.h"

namespace pelk::app::account {

namespace AddMacCopy {
// How a waiting device can be approved in one organisation; a smaller value is the better way.
enum class Way : int { own = 0, team = 1, ownerTeam = 2, removed = 3, removedAlone = 4, nobody = 5, loneOwner = 6 };
}  // namespace AddMacCopy

struct WaitingCopy {
  std::string title;
  std::string why;
  std::optional<std::string> how;
  std::optional<std::string> lost;
  std::optional<std::string> footer;
  bool showCode = true;
  bool deadEnd = false;   // nobody can approve it as things stand
  double pollEvery = 3;   // seconds between standing polls: 3, or 60 at a dead end
  bool operator==(const WaitingCopy&) const = default;

  // From the organisations of the device's standing. `otherDevices`: the person is known to have
  // an approved device besides this one; without one, nothing says their devices left.
  static WaitingCopy make(const std::vector<Standing::Org>& orgs, bool otherDevices);
};

// The way of one pending organisation.
AddMacCopy::Way wayOf(const Standing::Org& org);

// "You're joining " + name + "." for exactly one pending organisation where the person is not the
// owner and has no own approver; nothing otherwise.
std::optional<std::string> joiningHeadline(const std::vector<Standing::Org>& orgs);

// The name of another approved device of the person from one device object of GET "/v1/devices":
// absent for this device, another person's, or one approved nowhere; "Unnamed device" without a
// text name.
std::optional<std::string> otherApprovedMacName(const nlohmann::json& device, const std::string& thisDeviceID,
                                                const std::string& identityID);
// Those names over the whole list, in order; nothing for a body that is not an object with a
// "devices" array of objects.
std::optional<std::vector<std::string>> otherApprovedMacNames(std::string_view body, const std::string& thisDeviceID,
                                                              const std::string& identityID);

}  // namespace pelk::app::account
