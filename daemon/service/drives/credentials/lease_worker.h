// The lease worker: one thread per leased drive that keeps the drive's credential fresh. Every
// pass naps on the live client's bell (at most 5 s), follows a new sign-in, re-mints at once when
// the store or the change feed rang (spaced 5, 10, then 20 s while rings keep coming), checks each
// lease against the drive before installing it, and stops serving the credential when the gateway
// refuses it for a reason that is not an outage.
//
// Thread-safety: a LeaseWorker is used by one thread (its own); it shares only the live client,
// the layout slot and the handover, which are safe to share.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "daemon/service/drives/credentials/credentials.h"

namespace pelk::service {

// What the worker starts from: its lease source (none while this Mac is not signed in) and the
// credential already installed, if any.
struct LeaseStart {
  std::optional<Leasing> leasing;
  std::optional<std::string> installed_prefix;
  std::optional<gateway::Moment> installed_expiry;
};

class LeaseWorker {
 public:
  LeaseWorker(std::string label, std::string drive, std::string gateway, std::shared_ptr<lease::LiveR2> live,
              std::shared_ptr<LayoutSlot> slot, LeaseStart start, Handover& handover, LeaseClock clock);

  // One pass: nap, then whatever the bell, the session and the lease call for.
  void pass();
  [[noreturn]] void run();

 private:
  void install(const lease::Lease& lease, const Leased& leased);
  void renewal_refused(const lease::Stall& stall, gateway::Moment expiry);
  std::string line(const std::string& text) const;

  const std::string label_;
  const std::string drive_;
  const std::string gateway_;
  const std::shared_ptr<lease::LiveR2> live_;
  const std::shared_ptr<LayoutSlot> slot_;
  Handover& handover_;
  const LeaseClock clock_;

  std::optional<Leasing> leasing_;
  std::optional<std::string> installed_prefix_;
  std::optional<gateway::Moment> installed_expiry_;
  bool refused_ = false;
  std::chrono::seconds ring_delay_{5};
  std::optional<std::chrono::steady_clock::time_point> last_ring_;
  std::string once_;
};

// Starts the lease worker's thread; a thread that cannot be started ends the process.
void start_lease_worker(const std::string& label, const std::string& drive, const std::string& gateway,
                        std::shared_ptr<lease::LiveR2> live, std::shared_ptr<LayoutSlot> slot, LeaseStart start,
                        Handover& handover, LeaseClock clock);

}  // namespace pelk::service
