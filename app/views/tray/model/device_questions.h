// DeviceQuestion: the safeguard question a destructive button of the devices panel asks: the kind
// of place its answer is spent at, the action, the confirmation whose title it shows and whose
// present lines are its cost, the confirming words, the name a typed confirmation wants, and the
// device the answer is about.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/account/control_plane.h"
#include "app/spine/tokens/safeguard.h"
#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {

struct DeviceQuestion {
  spine::Safeguard::Kind kind;
  spine::Safeguard::Action action;
  SettingsConfirm confirm;
  std::string verb;
  std::string name;  // empty: nothing to type
  std::string deviceID;

  std::string title() const { return confirm.title; }
  std::string cost() const { return SettingsConfirm::alertText(confirm); }

  // Signing out one of the person's other devices.
  static DeviceQuestion signOutOwn(const account::ControlPlane::Device& device);
  // Removing one of the person's devices everywhere; `owedBytes` is what this device has not
  // uploaded yet (said only when the row is this device and it is above 0).
  static DeviceQuestion removeOwn(const account::ControlPlane::Row& row, uint64_t owedBytes);
  // Removing one of the person's devices from one organisation.
  static DeviceQuestion removeOwnFromOrg(const account::ControlPlane::Device& device, const std::string& orgName);
  // Signing out, and removing from the organisation, a device of someone else.
  static DeviceQuestion signOutTeam(const account::ControlPlane::Device& device);
  static DeviceQuestion removeTeam(const account::ControlPlane::Device& device);
};

}  // namespace pelk::app::views
