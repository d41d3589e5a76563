// DeviceTileValue: what one device's tile in the devices panel shows and offers: for one of the
// person's own devices (its row) and for a device of someone else in an organisation the person
// runs. The tile's drawn line joins the owner, the kind's label and the activity line (its first
// letter raised) with " · "; its accessible name joins the name, "this device", that line and when
// a look-alike was added.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/account/control_plane.h"
#include "app/services/settings/model/device_kind.h"

namespace pelk::app::views {

struct DeviceTileValue {
  // One "Remove from <organisation>…" button of the tile's accessory.
  struct OrgButton {
    std::string orgID;
    std::string title;
    bool operator==(const OrgButton&) const = default;
  };

  std::string id;
  std::string name;
  DeviceKind kind;
  bool thisDevice = false;
  std::string line;
  std::optional<std::string> owner;
  std::optional<std::string> note;
  // "Added " and the date and time its device enrolled, on a tile that would otherwise read the
  // same as another on its shelf (markLookAlikes).
  std::optional<std::string> added;
  bool canRename = false;  // offered while the name editor is closed
  bool canSignOut = false;
  bool canRemove = true;
  std::string removeTitle = "Remove";
  bool busy = false;
  std::vector<OrgButton> orgButtons;
  bool operator==(const DeviceTileValue&) const = default;

  std::string lineText() const;
  std::string accessibleName() const;
  // The note and the added line, a line each.
  std::string noteText() const;
};

// The name of an organisation by its id ("another organization" when none is known).
using OrgNaming = std::function<std::string(const std::string& orgID)>;

// A row of the person's own devices; `thisKind` is this device's own kind.
DeviceTileValue ownDeviceTile(const account::ControlPlane::Row& row, bool working, const DeviceKind& thisKind,
                              account::ControlPlane::Date now, const OrgNaming& orgName);
// A device of someone else in an organisation the person runs: its live sessions offer Sign out
// but do not change its line.
DeviceTileValue teamDeviceTile(const account::ControlPlane::Device& device, bool working,
                               account::ControlPlane::Date now);

// Tiles of one shelf whose names read the same (look_alike_names.h) and which show the same owner
// (or none), the same note and neither of them the "This device" tag hold nothing else that tells
// them apart, as when computers enrolled under one host name: each of those whose device has an
// enrolment date gets `added` from it. `devices` are the tiles' devices, in the tiles' order.
void markLookAlikes(std::vector<DeviceTileValue>& tiles, const std::vector<account::ControlPlane::Device>& devices);

}  // namespace pelk::app::views
