/*
 * Runs the retrying hand-down on a detached worker and turns its outcome into log lines. The
 * caller gets a future backed by a promise, which is fulfilled on each way out: no client, no
 * thread, or the worker's end. Failures are logged rather than passed through the future.
 */
#include "app/account/keys/hand_drive_keys_down.h"

#include <memory>

#include "platform/desktop/app_log.h"
#include "platform/threads.h"

namespace pelk::app {
namespace {

const desktop::AppLogger& hostLog() {
  static const desktop::AppLogger log = desktop::appLogger("host");
  return log;
}

}  // namespace

void logHandDownOutcome(const HandDownOutcome& outcome) {
  const desktop::AppLogger& log = hostLog();
  if (!outcome.result.ok()) {
    // A single attempt involved no retrying to give up on, so a budget of 0 logs only the failure
    // line below.
    if (outcome.attempts >= 2) {
      log.error("gave up handing this Mac's drive keys down after %ld attempts; the drives poll hands them down once "
                "the daemon answers",
                outcome.attempts);
    }
    log.error("handing this Mac's drive keys down failed: %{public}s. Any sealed drive stays closed",
              outcome.result.error().description());
    return;
  }
  if (outcome.attempts >= 2) {
    log.log("handed this Mac's drive keys down on attempt %ld; the daemon was not answering before that",
            outcome.attempts);
  }
  // Only a successful result gets this far, so there is a value to read.
  const account::DaemonDriveKeys::Result& r = *outcome.result;
  if (r.mounted > 0) log.log("opened %ld drive(s) with this Mac's key", r.mounted);
  if (r.stillWaiting > 0) log.error("%ld drive(s) are still closed after handing this Mac's key down", r.stillWaiting);
  for (const std::string& folder : r.enrolled) log.log("drive %{public}s had no key for this Mac; it now has one", folder);
  // Covers the case where none of the lines above applied, so a success on the first attempt still
  // leaves a trace.
  if (r.mounted == 0 && r.stillWaiting == 0 && r.enrolled.empty()) log.info("no drive was waiting on a key");
}

std::future<void> handDriveKeysDown(std::shared_ptr<const DaemonRequesting> client, double budget,
                                    HandDownSetup setup) {
  // Shared because either the worker or, when no thread starts, this function has to fulfil it.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  if (!client) {
    hostLog().error("no group container, so this Mac cannot hand its drive keys down; any sealed drive stays closed");
    done->set_value();
    return finished;
  }
  // Captures by value, since the detached thread can still be running after this call has returned
  // and its arguments are gone.
  auto work = [client = std::move(client), budget, setup = std::move(setup), done] {
    const std::string failure = platform::run_caught([&] {
      // A default identity is made here, on the worker and inside the catch, not on the caller's
      // thread.
      const account::DeviceIdentity identity = setup.identity ? *setup.identity : account::DeviceIdentity();
      logHandDownOutcome(handDownRetrying(*client, budget, setup.clock, identity));
    });
    if (!failure.empty()) {
      hostLog().error("handing this Mac's drive keys down failed: %{public}s. Any sealed drive stays closed", failure);
    }
    // Comes after the last log line, so whoever waits on the future can then read the complete
    // log.
    done->set_value();
  };
  auto started = platform::start_thread(work);
  if (!started.ok()) {
    hostLog().error("handing this Mac's drive keys down failed: %{public}s. Any sealed drive stays closed",
                    started.error());
    done->set_value();
    return finished;
  }
  // A future taken from a promise does not join on destruction, so the caller may drop it without
  // blocking.
  started->detach();
  return finished;
}

// The empty owner makes a pointer that deletes nothing; a null client stays null and takes the
// no-container branch.
std::future<void> handDriveKeysDown(const DaemonRequesting* client, double budget, HandDownSetup setup) {
  // Not owned: the caller keeps it.
  return handDriveKeysDown(std::shared_ptr<const DaemonRequesting>(std::shared_ptr<void>(), client), budget,
                           std::move(setup));
}

}  // namespace pelk::app
