/*
 * Runs a worker's whole body as one run_step call on a new detached thread, after trying to lower
 * that thread's priority. A body that loops can put each pass through run_step itself, so a
 * throwing pass is logged and the loop continues. Nothing here joins or stops a thread.
 */
#include "daemon/service/workers/upkeep/worker_thread.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "daemon/service/serve/log/daemon_log.h"
#include "platform/threads.h"

namespace pelk::service {

bool run_step(std::string_view label, std::string_view worker, const std::function<void()>& step) {
  // Empty text means the step ended normally, so even an exception without a message must come
  // back as some text.
  const std::string failed = platform::run_caught(step);
  if (failed.empty()) return true;
  say(std::string(label) + ": " + std::string(worker) + " worker: " + failed);
  return false;
}

bool runs_at_normal_priority(std::string_view worker) { return worker == "feed" || worker == "presence"; }

void background_priority(std::string_view label, std::string_view name) {
  const std::optional<int> refused = platform::try_enter_background();
  if (!refused) return;
  say(std::string(label) + ": the " + std::string(name) + " thread could not enter the background band (" +
      std::strerror(*refused) + "); it runs at normal priority");
}

void start_worker(std::string label, std::string worker, std::function<void()> body) {
  // The strings and the body are moved into the closure because the thread outlives this call.
  auto started = platform::start_thread([label = std::move(label), worker = std::move(worker), body = std::move(body)] {
    if (!runs_at_normal_priority(worker)) background_priority(label, worker);
    run_step(label, worker, body);
  });
  if (!started) throw std::runtime_error("failed to spawn thread");
  started->detach();
}

}  // namespace pelk::service
