// Operation 61: opening waiting drives with a recovery key. For each drive the app sends what it
// worked out from the recovery key (the recovery stanza's recipient, public key and shared secret)
// and this Mac's recipient and public key. Every drive must prove the recovery key opens it before
// anything is written; then each envelope gains a stanza sealed to this Mac, and the waiting drives
// are mounted with the recovery values handed down for the length of the operation alone.
//
// Thread-safety: runs on its connection's thread; the device-key table is locked twice, briefly,
// around the mount, which runs without it.
#pragma once

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/drives/handover/device_keys.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service::recover {

// Answers two u32: drives that moved from waiting to serving, and drives still waiting.
wire::OpResult recover_with(Fleet& fleet, const wire::Request& request, handover::DeviceKeys& keys);

}  // namespace pelk::service::recover
