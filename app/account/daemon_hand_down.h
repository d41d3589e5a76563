// What this device hands down to its daemon over the daemon protocol: the device session (so the
// daemon can call the gateway), and, for each drive waiting on this device's key, only the X25519
// agreement of this device's sealing key with the sender key of the stanza sealed to it. The
// daemon never sees a private key. The waiting list it reads, and the byte readers, are the daemon
// client's (app/spine/daemon/key_waiting_records.h).
//
// Nothing here logs, and no error carries the token or an agreement: a daemon's refusal is quoted
// from the daemon's own text, any other client failure by its case name.
//
// Thread-safety: every call runs on the calling thread and keeps no state; the keychain is read
// afresh on each call (as its store allows), and each daemon request is its own connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/curve25519.h"
#include "app/account/device_identity.h"
#include "app/account/device_identity_error.h"
#include "app/spine/daemon/daemon_client.h"
#include "platform/result.h"

namespace pelk::app::account {

// The daemon's refusal as daemonRefused: its own text when it gave one, else the client error's
// rendering.
DeviceIdentityError daemonRefused(const DaemonError& error);

// Text organisation id, then text session token.
Bytes sessionHandoverBody(std::string_view organisationID, std::string_view token);

namespace DeviceSession {

// Hands the device session to the daemon (operation 35); any answer counts as taken.
Result<void, DeviceIdentityError> handDown(std::string_view token, std::string_view organisationID,
                                           const DaemonRequesting& client);

}  // namespace DeviceSession

namespace DaemonDriveKeys {

struct Result {
  int64_t mounted = 0;
  int64_t stillWaiting = 0;
  std::vector<std::string> enrolled;  // folders of the drives that carried no stanza for this device
  bool operator==(const Result&) const = default;
};

struct Entry {
  std::string driveID;
  std::string recipient;
  Key32 publicKey{};
  Key32 agreement{};
};

// Per entry: text drive id, text recipient, 32 bytes public key, 32 bytes agreement; no count.
Bytes handoverBody(const std::vector<Entry>& entries);

// Lists the drives waiting on this device's key and hands down what opens each of them.
pelk::Result<Result, DeviceIdentityError> handDown(const DaemonRequesting& client,
                                                   const DeviceIdentity& identity = DeviceIdentity());

}  // namespace DaemonDriveKeys

}  // namespace pelk::app::account
