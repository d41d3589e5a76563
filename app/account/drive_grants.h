// Moving drive keys between the devices of an organisation. Adopting: this device lists its
// organisation's drives, fetches the stanza sealed to itself for each drive its daemon does not
// have yet, and has its daemon add the drive (operation 48). Granting: for another device approved
// here, whose key was pinned at approval, this device has its daemon seal each drive's key to that
// key (operation 47) and posts the stanza. The daemon does all sealing and opening; no drive key
// passes through here.
//
// The account model decides when each runs: it adopts for the organisation it is signed in to,
// leaving alone the drives its daemon serves (operation 8) or lists as waiting (operation 39), and
// grants to each of `recipients` over the drive ids `readOrgDrives` lists:
//
//   DriveGrants::adopt(orgID, leaveAlone, DriveGrants::daemonCall(client, DaemonOp::addDrive), send, done);
//   auto chosen = DriveGrants::recipients(devices, orgID, thisDevice, *PinnedMacs::load(vault));
//   for (auto& r : chosen.recipients)
//     DriveGrants::grant(r, driveIDs, DriveGrants::daemonCall(client, DaemonOp::grant), send, done);
//
// Thread-safety: readers and builders are pure. A run awaits its gateway requests one at a time
// through its sender and calls the daemon synchronously on the sender's thread, in drive order.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/account_flow_error.h"
#include "app/account/curve25519.h"
#include "app/account/gateway_call.h"
#include "app/account/keychain_secrets.h"
#include "app/spine/daemon/daemon_client.h"
#include "platform/result.h"

namespace pelk::app::account {

// The devices approved on this device, by device id, each with the base64 sealing key this device
// saw when it approved it: the vault item "approved-macs", never removed.
namespace PinnedMacs {

inline constexpr std::string_view kAccount = "approved-macs";
using Pins = std::map<std::string, std::string>;

// Nothing stored reads as no pins; a refused read or bytes that are not a JSON object of texts
// fail with their description.
Result<Pins, std::string> load(const KeychainSecrets& vault);
// Writes the whole list, replacing what was kept.
Result<void, std::string> save(const KeychainSecrets& vault, const Pins& pins);
// Adds (or replaces) one pin and writes the whole list back.
Result<void, std::string> pin(const KeychainSecrets& vault, const std::string& deviceID, const Key32& sealingPublic);

}  // namespace PinnedMacs

namespace DriveGrants {

struct OrgDrive {
  std::string id;
  std::string name;  // the display name; empty when the gateway gave none
  bool operator==(const OrgDrive&) const = default;
};

// The daemon refused a drive, or could not be reached, while adopting.
struct AdoptFailed {
  std::string drive;  // the drive's display name
  std::string why;
  bool operator==(const AdoptFailed&) const = default;
};

struct Adopted {
  std::vector<std::string> added;   // names of the drives the daemon added, in list order
  std::vector<std::string> notYet;  // names of the drives with no copy sealed to this device yet
  // New names of the drives the daemon serves under another name than the gateway's, handed to it
  // again under the gateway's name, in list order.
  std::vector<std::string> renamed;
  bool operator==(const Adopted&) const = default;
};

using AdoptError = std::variant<SignInError, AdoptFailed, SerialisationError, GatewayRetry::Error>;
using AdoptResult = Result<Adopted, AdoptError>;

// One daemon request given its body: the reply body, or the client's error.
using DaemonCall = std::function<pelk::Result<Bytes, DaemonError>(const Bytes& body)>;
// The request of `op` through a daemon client; without one every request fails notConnected.
DaemonCall daemonCall(const DaemonRequesting* client, DaemonOp op);

// Why the daemon did not add or seal a drive, for the person: its own text when it refused with
// one, else "PELK DRIVE isn't running on this device right now".
std::string daemonWhy(const DaemonError& error);

// GET "/v1/orgs/{id}/drives" and GET "/v1/drives/{id}/key".
ControlPlane::Call orgDrivesCall(const std::string& orgID);
ControlPlane::Call driveKeyCall(const std::string& driveID);

// The drives of a 200 body, in order, skipping those without a text "id"; nothing for a body
// that is not an object whose "drives" is an array of objects.
std::optional<std::vector<OrgDrive>> readOrgDrives(std::string_view body);

// Text drive id, text name in normalisation form C, text stanza.
Bytes addDriveBody(std::string_view driveID, std::string_view name, std::string_view stanza);

// The names the daemon serves its drives under (operation 8), by drive id.
using ServedNames = std::map<std::string, std::string>;

// Adds the organisation's drives that are not left alone. Drives added before a later one fails
// stay added. A 401 on the list fails as refused, naming the status and the body's "reason"; any
// other answer but a readable 200 as malformed "which drives your organization has".
//
// A drive renamed at the gateway, from another device, reaches this one only here: the list names
// each drive as the gateway calls it now, and the daemon names a drive by its label, which only
// the add-drive request writes. So each served drive whose gateway name (in normalisation form C)
// differs from the name it is served under, and is one a drive can take, is handed to the daemon
// again under that name with no stanza, which relabels the drive it serves and adds nothing. A
// refused relabel is left for the next run to try again; it fails nothing.
void adopt(const std::string& orgID, const std::set<std::string>& leaveAlone, DaemonCall addDrive, AccountSend send,
           std::function<void(AdoptResult)> done, const ServedNames& served = {});

// A device to grant drive keys to.
struct Recipient {
  std::string deviceID;
  std::string recipient;  // recipientID of the key
  Key32 sealingPublic{};
  bool operator==(const Recipient&) const = default;
};

struct Chosen {
  std::vector<Recipient> recipients;
  std::vector<std::string> keyChanged;  // pinned devices listed with another key than the pinned one
  bool operator==(const Chosen&) const = default;
};

// From the device rows of GET "/v1/devices" (an array; other values give nothing): the pinned
// devices other than this one approved in the organisation, in row order.
Chosen recipients(const nlohmann::json& rows, const std::string& orgID, const std::string& thisDeviceID,
                  const PinnedMacs::Pins& pins);

// Text drive id, text recipient name, the 32 raw key bytes.
Bytes grantBody(std::string_view driveID, std::string_view recipient, const Key32& sealingPublic);

// The one text of an operation 47 reply: a 16-bit count and exactly that many bytes of UTF-8.
std::optional<std::string> readStanza(BodyView reply);

// POST "/v1/drives/{id}/key" {"recipient", "kind": "x25519", "stanza", "device_id"}.
ControlPlane::Call postStanzaCall(const std::string& driveID, const std::string& recipient, const std::string& stanza,
                                  const std::string& deviceID);

struct GrantFailure {
  std::string driveID;
  std::string reason;
  bool operator==(const GrantFailure&) const = default;
};

// Seals each drive to the recipient and posts it; every drive gets its own outcome, and the
// failures come back in drive order (none: every drive sealed). Never fails as a whole.
void grant(const Recipient& to, const std::vector<std::string>& driveIDs, DaemonCall seal, AccountSend send,
           std::function<void(std::vector<GrantFailure>)> done);

}  // namespace DriveGrants

}  // namespace pelk::app::account
