// The person's devices and organisations as the application holds them, the readers of the
// gateway's device and organisation lists, the rows of the person's own device list and of the
// device lists of the organisations the person runs, and the device calls as request values.
// Thread-safety: values and pure functions; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/control_plane_call.h"
#include "platform/result.h"

namespace pelk::app::account::ControlPlane {

using Date = std::chrono::system_clock::time_point;

// An organisation the person belongs to; role as the gateway words it ("owner", "admin", ...).
struct Org {
  std::string id;
  std::string name;
  std::string role;
  bool operator==(const Org&) const = default;
};

// A device as the gateway lists it.
struct Device {
  std::string id;
  std::string name;
  std::string identityID;
  std::vector<std::string> approvedIn;
  std::optional<Date> lastActive;
  int64_t liveSessions = 0;
  std::optional<Date> createdAt;
  std::optional<std::string> owner;
  bool operator==(const Device&) const = default;
};

// One line of a device list. orgRows: the organisations the device is approved in when there are
// two or more, empty otherwise.
struct Row {
  Device device;
  bool isThisDevice = false;
  bool earlierInstall = false;
  std::vector<std::string> orgRows;
  bool operator==(const Row&) const = default;
};

// The devices of one organisation the person runs.
struct TeamGroup {
  Org org;
  bool showsOrgName = false;
  std::vector<Row> rows;
  bool operator==(const TeamGroup&) const = default;
};

// How a device call ends a device's access; orgID only for removeFromOrg.
struct DeviceCallKind {
  enum class Kind { signOut, revokeEverywhere, removeFromOrg };
  Kind kind = Kind::signOut;
  std::string orgID;
  static DeviceCallKind signOut() { return {Kind::signOut, {}}; }
  static DeviceCallKind revokeEverywhere() { return {Kind::revokeEverywhere, {}}; }
  static DeviceCallKind removeFromOrg(std::string org) { return {Kind::removeFromOrg, std::move(org)}; }
  bool operator==(const DeviceCallKind&) const = default;
};

// The list under "devices" (of GET /v1/devices), the elements that read kept in order; nothing
// when the body is JSON of another shape (an element that is not an object included). Fails with
// the parser's description when the body is not JSON.
Result<std::optional<std::vector<Device>>, std::string> readDevices(std::string_view body);
// One device from the JSON text of one object; nothing without a textual "id" and "identity_id"
// (or when the text is not a JSON object).
std::optional<Device> readDevice(std::string_view object);
// The same for "orgs" (GET /v1/orgs) and one organisation (textual "id" and "name" required;
// role "member" unless "role" is text).
Result<std::optional<std::vector<Org>>, std::string> readOrgs(std::string_view body);
std::optional<Org> readOrg(std::string_view object);

// The rows of the person's own device list: this device first, the rest by last activity, most
// recent first (a missing one counting as the distant past).
std::vector<Row> rows(const std::vector<Device>& devices, const std::optional<std::string>& thisDeviceID);
// The groups of the organisations the person runs (role "owner" or "admin", any letter case).
std::vector<TeamGroup> teamGroups(const std::vector<Device>& devices, const std::optional<std::string>& thisDeviceID,
                                  const std::vector<Org>& orgs);

// The POST that signs the device out ("web_session" in the body when given), revokes it, or
// removes it from one organisation ("org_id"); the id goes into the path verbatim.
Call deviceCall(const DeviceCallKind& kind, const std::string& deviceID, const std::optional<std::string>& webSession);
Call renameCall(const std::string& deviceID, const std::string& name);
// "sessions_ended" of a sign-out or revoke reply when it is a whole number; nothing otherwise
// (the devices model then says nothing about the outcome).
std::optional<int64_t> readSessionsEnded(std::string_view body);

// The name to send: trimmed of white space and line breaks, 1 to 64 Unicode scalars, none below
// U+0020 nor U+007F; nothing otherwise.
std::optional<std::string> validDeviceName(std::string_view typed);

}  // namespace pelk::app::account::ControlPlane
