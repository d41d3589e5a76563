// The thread a drive's background worker runs on, and one step of its loop. Workers run at the
// background priority class so that a person's reads and saves come first, except the change-feed
// and presence workers: other Macs' changes and this Mac's open-file holds must not wait behind
// uploads and compaction, so they stay at normal priority. A failure inside one
// step is logged with the drive and the worker and the loop goes on at its next cadence, so one bad
// pass never silently ends a worker for the rest of the process.
//
// Thread-safety: every function may be called from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pelk::service {

// Whether the worker of that name runs at normal priority ("feed" and "presence").
bool runs_at_normal_priority(std::string_view worker);

// Moves the calling thread, the `name` thread of the drive labelled `label`, into the background
// class; a refusal is logged as "pelkos-daemon: {label}: the {name} thread could not enter the
// background band ({error}); it runs at normal priority" and the thread goes on as it was.
void background_priority(std::string_view label, std::string_view name);

// Starts a detached thread for the worker named `worker` of the drive labelled `label`: the thread
// first moves itself to the background class (background_priority) unless the worker runs at
// normal priority, then runs body. An exception escaping body is logged
// as "pelkos-daemon: {label}: {worker} worker: {what}" and ends only that thread. A thread that
// cannot be started throws std::runtime_error("failed to spawn thread").
void start_worker(std::string label, std::string worker, std::function<void()> body);

// Runs one step of a worker's loop on the calling thread. An exception escaping step is logged as
// "pelkos-daemon: {label}: {worker} worker: {what}"; answers whether the step ended normally.
bool run_step(std::string_view label, std::string_view worker, const std::function<void()>& step);

}  // namespace pelk::service
