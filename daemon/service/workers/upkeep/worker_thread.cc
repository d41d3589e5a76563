#include "daemon/service/workers/upkeep/worker_thread.h"

#include <stdexcept>
#include <utility>

#include "daemon/core/durability/yielding/priority.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "platform/threads.h"

namespace pelk::service {

bool run_step(std::string_view label, std::string_view worker, const std::function<void()>& step) {
  const std::string failed = platform::run_caught(step);
  if (failed.empty()) return true;
  say(std::string(label) + ": " + std::string(worker) + " worker: " + failed);
  return false;
}

void start_worker(std::string label, std::string worker, std::function<void()> body) {
  auto started = platform::start_thread([label = std::move(label), worker = std::move(worker), body = std::move(body)] {
    yielding::lower_thread_priority();
    run_step(label, worker, body);
  });
  if (!started) throw std::runtime_error("failed to spawn thread");
  started->detach();
}

}  // namespace pelk::service
