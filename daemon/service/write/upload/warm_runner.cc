/*
 * Runs the queued plans one after another on a single thread, which ends once the channel's next()
 * comes back empty. The thread holds its own references to the drive and the channel, and a plan
 * that fails is logged without stopping the ones behind it.
 */
#include "daemon/service/write/upload/warm_runner.h"

#include <pthread.h>

#include <string>

#include "daemon/core/durability/yielding/priority.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/files/r2_backend.h"
#include "platform/threads.h"

namespace pelk::service::upload {

Result<std::unique_ptr<WarmRunner>, std::string> WarmRunner::start(std::shared_ptr<Daemon> drive) {
  std::unique_ptr<WarmRunner> runner(new WarmRunner());
  auto thread = platform::start_thread([drive = std::move(drive), channel = runner->channel_] {
    pthread_setname_np(pthread_self(), "warm-after-upload");
    yielding::lower_thread_priority();
    R2Backend backend(MainIndex{drive->index, drive->index_lock}, drive->reach, drive->live);
    while (auto next = channel->next()) {
      auto warmed = warm::run(next->second, backend);
      if (!warmed.ok()) {
        say_about(drive->label, "warm-after-upload: file=" + std::to_string(next->first) + " " + warmed.error());
        continue;
      }
      say_about(drive->label, warm::line(std::to_string(next->first), *warmed, next->second));
    }
  });
  if (!thread.ok()) return Err(std::move(thread).error());
  runner->thread_ = std::move(thread).value();
  return runner;
}

WarmRunner::~WarmRunner() {
  // Closing has to come first: the loop leaves only through next(), so a join on an open channel
  // could wait forever. After a failed start there is no thread to join.
  channel_->close();
  if (thread_.joinable()) thread_.join();
}

}  // namespace pelk::service::upload
