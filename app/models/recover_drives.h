// Recovering with a Recovery Kit key through the daemon: the key is read here, the daemon lists
// the drives waiting for a key (operation 39), this device's sealing key names the device the
// drives are opened for, and the handovers go to the daemon in one operation 61. The daemon never
// sees the recovery key's private key, only what it needs from each agreement.
//
// Nothing here logs. The typed text is the caller's to wipe; every secret this makes is wiped
// before it returns (the request body once sent, the handovers as they go).
//
// Thread-safety: runs on the calling thread (a worker: it waits on the daemon) and keeps no state.
#pragma once

#include <string_view>
#include <variant>

#include "app/account/device_identity.h"
#include "app/models/drive_recovery.h"
#include "app/models/recovery_key.h"
#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::models {

// A recovery ends with the key's refusal (before the daemon is asked anything) or the recovery's.
using RecoveryError = std::variant<RecoveryKey::Refusal, DriveRecovery::Refusal>;

namespace DaemonDriveKeys {

Result<DriveRecovery::Outcome, RecoveryError> recover(std::string_view typed, const DaemonRequesting& daemon,
                                                      const account::DeviceIdentity& identity = {});

}  // namespace DaemonDriveKeys

// A daemon refusal whose text holds "E134" (a key that opens no drive here) is OpensNoDrive; any
// other daemon text fails with that text; any other failure with its rendering.
DriveRecovery::Refusal recoveryRefusal(const DaemonError& error);
DriveRecovery::Refusal recoveryRefusal(const account::DeviceIdentityError& error);

}  // namespace pelk::app::models
