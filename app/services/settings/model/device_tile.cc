/*
 * Builds the values a device tile draws from account records, and the texts shown from those
 * values. ownDeviceTile and teamDeviceTile each fill one tile; markLookAlikes then goes over a
 * whole shelf, since it compares names, owners and notes already filled in. The text methods read
 * the fields on each call, so a date added by markLookAlikes reaches the accessible name and the
 * note text.
 */
#include "app/services/settings/model/device_tile.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "app/account/device_sentences.h"
#include "app/account/look_alike_names.h"
#include "app/design/labels/relative_day.h"

namespace pelk::app::views {
namespace {

namespace Sentences = account::DeviceSentences;

// An empty part is dropped with its separator, so callers pass "" for an absent value: {"",
// "Laptop", "Active now"} with ", " gives "Laptop, Active now".
std::string joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += between;
    out += part;
  }
  return out;
}

}  // namespace

std::string DeviceTileValue::lineText() const {
  std::string activity = line;
  // toupper is undefined for negative values other than EOF, which a byte of a multi-byte
  // character can be where char is signed; hence the cast.
  if (!activity.empty()) activity[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(activity[0])));
  return joined({owner.value_or(""), kind.label.value_or(""), activity}, " \u00b7 ");
}

std::string DeviceTileValue::accessibleName() const {
  return joined({name, thisDevice ? "this device" : "", lineText(), added.value_or("")}, ", ");
}

std::string DeviceTileValue::noteText() const { return joined({note.value_or(""), added.value_or("")}, "\n"); }

DeviceTileValue ownDeviceTile(const account::ControlPlane::Row& row, bool working, const DeviceKind& thisKind,
                              account::ControlPlane::Date now, const OrgNaming& orgName) {
  const auto& device = row.device;
  DeviceTileValue tile;
  tile.id = device.id;
  tile.name = device.name;
  tile.kind = row.isThisDevice ? thisKind : DeviceKind::forModel(std::nullopt, device.name);
  tile.thisDevice = row.isThisDevice;
  tile.line = Sentences::activityLine(device.lastActive, device.liveSessions > 0, row.isThisDevice, now);
  if (row.earlierInstall) tile.note = "An earlier install on this device";
  tile.canRename = row.isThisDevice;
  // An earlier install never offers Sign out, even with live sessions.
  tile.canSignOut = !row.isThisDevice && device.liveSessions > 0 && !row.earlierInstall;
  tile.removeTitle = row.isThisDevice ? "Remove this device" : "Remove";
  tile.busy = working;
  for (const std::string& org : row.orgRows) {
    // Calling an empty std::function throws, so orgName is tested first.
    tile.orgButtons.push_back({org, "Remove from " + (orgName ? orgName(org) : std::string("another organization")) +
                                        "\u2026"});
  }
  return tile;
}

DeviceTileValue teamDeviceTile(const account::ControlPlane::Device& device, bool working,
                               account::ControlPlane::Date now) {
  DeviceTileValue tile;
  tile.id = device.id;
  tile.name = device.name;
  tile.kind = DeviceKind::forModel(std::nullopt, device.name);
  // As for a device with a sign-in open: never active, active now, or last active when.
  tile.line = Sentences::activityLine(device.lastActive, true, false, now);
  tile.owner = device.owner;
  tile.canSignOut = device.liveSessions > 0;
  tile.busy = working;
  return tile;
}

void markLookAlikes(std::vector<DeviceTileValue>& tiles, const std::vector<account::ControlPlane::Device>& devices) {
  const size_t n = std::min(tiles.size(), devices.size());
  for (size_t i = 0; i < n; ++i) {
    if (!devices[i].createdAt) continue;
    for (size_t j = 0; j < n; ++j) {
      const DeviceTileValue &a = tiles[i], &b = tiles[j];
      // `added` is not compared, so marking one tile does not keep a later one from matching it.
      // The match needs no date itself: of two alike tiles with only the second dated, just the
      // second is marked.
      if (j == i || b.owner != a.owner || b.thisDevice != a.thisDevice || b.note != a.note ||
          !account::looksAlike(b.name, a.name)) {
        continue;
      }
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(devices[i].createdAt->time_since_epoch());
      tiles[i].added = "Added " + design::fullDateTimeText(ms.count());
      break;
    }
  }
}

}  // namespace pelk::app::views
