// A drive's object-store credential, decided once when the drive opens: without a gateway, the
// static PELKOS_R2_* settings (only a loopback fixture or a temporary key); with one, a credential
// leased from it for this drive alone, kept fresh by the drive's lease worker, and never a static
// key in its place.
//
// No credential, secret key or session token appears in a log line or an error text written here.
//
// Thread-safety: open_credentials runs on the thread that opens the drive; the threads it starts
// share the live client and the layout slot, which are safe to share.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "daemon/remote/env/settings.h"
#include "daemon/remote/lease/lease.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "daemon/service/drives/credentials/lease_clock.h"
#include "platform/result.h"

namespace pelk::service {

// The worker's nap between passes, and the most a first lease landing late waits to be admitted.
inline constexpr std::chrono::seconds kLeaseNap{5};
// The first-lease wait of a drive whose index is mount-ready.
inline constexpr std::chrono::milliseconds kFirstLeaseWait{1000};
// The key prefix of a static credential when PELKOS_R2_PREFIX is unset.
inline constexpr std::string_view kStaticPrefix = "pelkos-dev";

// Where a drive's credential comes from.
struct CredentialSource {
  std::optional<std::string> gateway;  // the gateway address; none: the static settings
  env::Settings settings;              // read for PELKOS_R2_*
  Handover* handover = &session();
  LeaseClock clock = LeaseClock::real();
};

// What opening keeps for the drive: its live client (none when it has no usable credential) and,
// when it leases through the gateway, its layout slot.
struct DriveCredentials {
  std::shared_ptr<lease::LiveR2> live;
  std::shared_ptr<LayoutSlot> layout;
};

// A lease source: the lease cache over a gateway client for the held session, and the handover
// generation current when it was built. Owned by one thread at a time.
struct Leasing {
  uint64_t generation = 0;
  lease::Leases leases;
};

// Builds a lease source from the session held; "r2 config: this Mac has not signed in yet, so the
// control plane has no session to mint with" before the first handover.
Result<Leasing, s3::R2Error> leases_now(const std::string& gateway, Handover& handover,
                                        const LeaseClock& clock = LeaseClock::real());

// Decides the drive's credential and, for a leased drive, starts its lease worker (or the waiter
// that becomes one when the first lease lands late). `first_wait`: how long the first lease
// request may hold opening up; none waits for its answer. Never fails.
DriveCredentials open_credentials(const CredentialSource& source, const std::string& drive_id,
                                  const std::string& label,
                                  std::optional<std::chrono::milliseconds> first_wait);

}  // namespace pelk::service
