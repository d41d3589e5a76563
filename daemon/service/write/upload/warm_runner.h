// The warm-after-upload runner of a drive: the upload worker hands it a plan for each file it has
// just published (the file's head and tail, as ranged reads of the packs that hold them), and the
// runner reads each range back from the store once through a block-read backend of its own and
// drops the bytes, so that the store has served them before another machine asks. It only logs
// what it did; no client waits for it.
//
// Thread-safety: the runner is one thread of its own ("warm-after-upload"), at lowered priority;
// the worker sends without waiting. Destroying the handle closes the channel and waits for the
// plan in hand.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

#include "daemon/core/fetch/warm/warm.h"
#include "daemon/service/serve/fleet/drive.h"
#include "platform/channel.h"
#include "platform/result.h"

namespace pelk::service::upload {

using WarmChannel = platform::Channel<std::pair<int64_t, warm::WarmPlan>>;

class WarmRunner {
 public:
  // Starts the thread over the drive's main index, reachability record and live client; the reason
  // when it cannot start.
  static Result<std::unique_ptr<WarmRunner>, std::string> start(std::shared_ptr<Daemon> drive);
  ~WarmRunner();
  WarmRunner(const WarmRunner&) = delete;
  WarmRunner& operator=(const WarmRunner&) = delete;

  // Queues one file's plan; never waits.
  void send(int64_t file, warm::WarmPlan plan) { channel_->push({file, std::move(plan)}); }

 private:
  WarmRunner() = default;
  std::shared_ptr<WarmChannel> channel_ = std::make_shared<WarmChannel>();
  std::thread thread_;
};

}  // namespace pelk::service::upload
