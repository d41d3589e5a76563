/*
 * Decides whether an open may go ahead from the upload refusals, then the drive's reachability,
 * then the file's index entry. Reachability comes before the entry, so while the store answers,
 * the entry is not looked up. A refusal during an outage starts the probe, and the probe's fetch
 * updates the same reachability record that later opens are judged by.
 */
#include "daemon/service/read/files/open_check.h"

#include <mutex>
#include <string>
#include <utility>

#include "daemon/core/fetch/pool/pool.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/files/read_file.h"
#include "daemon/service/read/files/refusals.h"
#include "daemon/service/read/files/uploading_elsewhere.h"
#include "platform/threads.h"

namespace pelk::service {

void start_probe(Daemon& drive, int64_t id, const std::string& name) {
  // One probe answers for the whole drive: a folder of cold files listed while offline would
  // otherwise start a thread for each of them.
  if (drive.probing.exchange(true, std::memory_order_acq_rel)) return;
  // The detached thread can outlive the caller's reference, so it keeps a share of the drive; the
  // drive must already be owned by a shared_ptr. The name is copied for the same reason.
  std::shared_ptr<Daemon> held = drive.shared_from_this();
  auto started = platform::start_thread([held, id, name] {
    // The fetch's result is dropped: what counts is the reachability it leaves behind, read on the
    // next line.
    if (held->pool) (void)held->pool->demand(id, 0);
    if (held->reach && held->reach->state().state == reach::ReachState::Online) {
      say("pelkos-daemon: " + held->label + ": probe on " + name + " reached the backend; cold opens are allowed again");
    }
    // Cleared last, whatever the outcome; if it stayed set, this drive would never probe again.
    held->probing.store(false, std::memory_order_release);
  });
  if (started.ok()) {
    started->detach();
  } else {
    // No thread will clear the flag, so it is given back here.
    drive.probing.store(false, std::memory_order_release);
  }
}

Result<void, wire::OpError> openable(Daemon& drive, uint64_t id) {
  const auto item = static_cast<int64_t>(id);
  PELK_ASSIGN(auto refused, uploads::refuse_on(drive, item));
  if (refused) return Err(wire::OpError(std::move(*refused)));

  reach::ReachView view;
  view.state = reach::ReachState::Unconfigured;
  if (drive.reach) view = drive.reach->state();
  const bool unreachable = view.state == reach::ReachState::Unreachable;
  // Only two states go on to the file check: no credentials, or an outage that has reached the
  // grace of 1 s. An outage 0.4 s old lets the open through.
  if (view.state != reach::ReachState::Unconfigured && !(unreachable && view.age >= kOpenGrace)) return {};

  std::optional<index::FileEntry> entry;
  {
    std::lock_guard<std::mutex> hold(*drive.index_lock);
    if (!drive.index) return Err(wire::OpError(wire::Sentence{drive.label + ": this drive's index is not open"}));
    auto found = drive.index->entry(item);
    if (!found.ok()) {
      return Err(wire::OpError(wire::Sentence{found.error().display(), ops::FailureClass::of_index(found.error())}));
    }
    entry = std::move(*found);
  }
  // A file that is wholly here needs no store, and an empty one passes as 0 <= 0. An item the
  // index does not know is not refused here either.
  if (!entry || entry->dir || entry->size <= entry->local_bytes) return {};

  const int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(view.age).count();
  std::string reason = unreachable
                           ? "backend unreachable for " + std::to_string(secs) + "s: " + view.message.value_or("")
                           : std::string("this drive has no backend credentials");
  // Without credentials a probe could fetch nothing, so only an outage starts one.
  if (unreachable) start_probe(drive, item, entry->name);
  {
    std::lock_guard<std::mutex> hold(drive.refusals.lock);
    record_refusal(drive.refusals.value, entry->name);
  }
  // With 100 of 300 bytes here, the text reads "name: 100 of 300 bytes are on this Mac and",
  // followed by the reason.
  return Err(wire::OpError(wire::Refusal{entry->name + ": " + std::to_string(entry->local_bytes) + " of " +
                                             std::to_string(entry->size) + " bytes are on this Mac and " + reason,
                                         unreachable ? ops::FailureClass::Transport : ops::FailureClass::Auth,
                                         kCannotFetch}));
}

}  // namespace pelk::service
