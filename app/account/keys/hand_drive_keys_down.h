// The application's step that hands this device's drive keys down to its daemon: once at launch
// with a 60-second budget (the daemon may still be starting), and with a budget of 0 whenever the
// drive list sees a drive newly waiting on this device's key. It writes what came of it to the
// log (category "host") and shows nothing to the person; it never fails.
// Thread-safety: any thread may call it; the work runs on a worker thread of its own, which sleeps
// between attempts, so the caller (the GUI thread included) stays free. The work holds its client
// to its end, so it may outlive the caller (the program quitting mid-wait); the returned future
// becomes ready when the step has logged its last line.
#pragma once

#include <future>
#include <memory>
#include <optional>

#include "app/account/keys/hand_down_retrying.h"

namespace pelk::app {

// The launch budget, in seconds.
inline constexpr double kStartupHandDownBudget = 60;

struct HandDownSetup {
  HandDownClock clock = HandDownClock::system();
  // This device's keys; the process keychain's when not given.
  std::optional<account::DeviceIdentity> identity;
};

// `client` is the daemon client, or nothing when the system gave no group container.
std::future<void> handDriveKeysDown(std::shared_ptr<const DaemonRequesting> client, double budget,
                                    HandDownSetup setup = {});
// The same over a client the caller keeps until the future is ready.
std::future<void> handDriveKeysDown(const DaemonRequesting* client, double budget, HandDownSetup setup = {});

// The log lines of one outcome, as the worker writes them.
void logHandDownOutcome(const HandDownOutcome& outcome);

}  // namespace pelk::app
