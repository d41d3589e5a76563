/*
 * Turns a device or row record into the question put before a sign-out or a removal. Each factory
 * fills in a SettingsConfirm or has one made, picks the safeguard's kind and action, and passes
 * them through question(), which assembles the result. The kind and the action have to be a pair
 * that Safeguard::allows accepts.
 */
#include "app/views/tray/model/device_questions.h"

#include <algorithm>
#include <limits>

#include "app/account/device_sentences.h"
#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {
namespace {

namespace Sentences = account::DeviceSentences;
using spine::Safeguard::Action;
using spine::Safeguard::Kind;

// The name defaults to empty, which means nothing to type; removeOwn is the one factory that
// passes it.
DeviceQuestion question(Kind kind, Action action, SettingsConfirm confirm, const std::string& deviceID,
                        std::string name = {}) {
  DeviceQuestion q{kind, action, std::move(confirm), {}, std::move(name), deviceID};
  // Read from q.confirm because the parameter was moved from on the line above.
  q.verb = q.confirm.verb;
  return q;
}

}  // namespace

DeviceQuestion DeviceQuestion::signOutOwn(const account::ControlPlane::Device& device) {
  SettingsConfirm c;
  c.title = "Sign " + device.name + " out?";
  c.body = Sentences::signOutCostLine(device.name, device.liveSessions);
  c.verb = "Sign out";
  c.who = device.name + " only.";
  c.notified = "PELK DRIVE on " + device.name + " says it\u2019s signed out the next time it connects.";
  return question(Kind::SignOut, Action::signOutAnotherDevice, std::move(c), device.id);
}

DeviceQuestion DeviceQuestion::removeOwn(const account::ControlPlane::Row& row, uint64_t owedBytes) {
  const auto& device = row.device;
  std::optional<std::string> owed;
  if (row.isThisDevice && owedBytes > 0) {
    // The cap keeps a count above INT64_MAX from turning negative in a signed conversion;
    // 1'500'000'000 passes unchanged and reads "1.5 GB".
    owed = byteCountText(std::min<uint64_t>(owedBytes, std::numeric_limits<int64_t>::max()));
  }
  // Its verb is the tile's remove title.
  auto c = SettingsConfirm::removeMyDevice(device.name, row.isThisDevice,
                                           static_cast<int64_t>(device.approvedIn.size()), row.earlierInstall, owed);
  const Action action = row.isThisDevice ? Action::revokeThisMacEverywhere : Action::revokeAnotherMacEverywhere;
  return question(Kind::Revoke, action, std::move(c), device.id, device.name);
}

DeviceQuestion DeviceQuestion::removeOwnFromOrg(const account::ControlPlane::Device& device, const std::string& orgName) {
  // Leaves out the organisation being left: three approvals give 2 others. The cast comes before
  // the subtraction so that an empty list gives -1, which the max below raises to 0, and not a
  // huge unsigned number.
  const auto others = static_cast<int64_t>(device.approvedIn.size()) - 1;
  return question(Kind::RemoveMac, Action::removeMacFromOrg,
                  SettingsConfirm::removeDeviceFromOrg(device.name, orgName, std::max<int64_t>(others, 0)), device.id);
}

// The owner is optional, so each use tests it first; without one the texts name the device alone.
DeviceQuestion DeviceQuestion::signOutTeam(const account::ControlPlane::Device& device) {
  SettingsConfirm c;
  c.title = "Sign out " + (device.owner ? *device.owner + "'s " + device.name : device.name) + "?";
  c.body = Sentences::orgSignOutCostLine(device.name, device.owner, device.liveSessions);
  c.verb = "Sign out";
  c.who = (device.owner ? *device.owner + "\u2019s " + device.name : device.name) + " only.";
  c.notified = SettingsConfirm::removedDeviceNotice(device.name, device.owner, "it\u2019s signed out");
  return question(Kind::SignOut, Action::signOutAnotherDevice, std::move(c), device.id);
}

DeviceQuestion DeviceQuestion::removeTeam(const account::ControlPlane::Device& device) {
  return question(Kind::RemoveMac, Action::removeMacFromOrg, SettingsConfirm::removeMemberDevice(device.name, device.owner),
                  device.id);
}

}  // namespace pelk::app::views
