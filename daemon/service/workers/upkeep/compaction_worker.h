// The compaction worker of a drive: every minute it gathers what a compaction tick needs (the
// lease, this Mac's workspace, a signed-in gateway client, the object-store credentials) and runs
// one tick, handing it three hooks that keep compaction away from a drive in use: how long the
// drive has gone without a read, whether its index is being built, and whether blocks still wait
// to be sent. A layout-1 drive has no compaction: its worker says so once and ends.
//
// Thread-safety: a CompactionCycle belongs to the worker's thread. Its hooks are called on that
// thread, inside the tick; each takes the lock of what it reads only to read it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "daemon/core/durability/compact/policy.h"
#include "daemon/core/durability/compact/worker.h"
#include "daemon/core/index/error.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/drives/open/open_index.h"
#include "platform/clock.h"

namespace pelk::service {

// What one cycle hands the tick.
struct CompactionRound {
  compact::Worker& state;
  const gateway::Gateway& gateway;
  lease::Client drive_client;
  lease::Client workspace_client;
  std::string prefix;     // the lease's key prefix, ending in "/" unless empty
  std::string workspace;  // this Mac's segment of its pack names
  const compact::Hooks& hooks;
  const compact::LogFn& log;
};

class CompactionCycle {
 public:
  struct Ops {
    std::function<index::IndexResult<std::optional<int64_t>>()> pinned_layout;  // from the worker's index
    std::function<bool()> unsent;  // whether blocks wait to be sent (yes when it cannot tell)
    std::function<void(const CompactionRound&)> tick;
  };

  static constexpr std::chrono::seconds kCycle{60};

  // `clock` is monotonic nanoseconds (the clock of the drive's last_read); the worker started at
  // its reading now.
  CompactionCycle(Daemon& drive, Handover& session, Ops ops, platform::NanosClock clock);

  // One cycle, after the worker slept a minute; false once the worker ends.
  bool run();
  // The hooks every tick gets: unsent blocks (busy), seconds without a read, and `converging`
  // (the veto).
  const compact::Hooks& hooks() const { return hooks_; }

 private:
  void say_once(const std::string& message);

  Daemon& drive_;
  Handover& session_;
  Ops ops_;
  platform::NanosClock clock_;
  int64_t started_;
  compact::Worker state_;
  compact::Hooks hooks_;
  compact::LogFn log_;
};

// The thread body, on a worker thread: its own index connection, then a cycle every minute through
// `nap` until the drive turns out to have no compaction.
void compaction_worker(const std::shared_ptr<Daemon>& drive, const RetryNap& nap);

}  // namespace pelk::service
