// The upload worker of one drive with object-store credentials: the only place its committed
// blocks leave this Mac. In rounds it waits out a landing's install, publishes what can be
// published, and ships what is owed through the drive's upload buffer: 16 MiB or more at once,
// less once the amount has been still for 5 s (or 60 s after the drive was last clear). A pass
// that fails backs off 4, 8 ... 60 s and says what is owed at growing intervals; a pass cut short
// by an install holding the index runs again 2 s later.
//
// Thread-safety: a worker is driven by one thread (its own, for the life of the process); during a
// pass one watcher thread reads the pass's counters. The drive's fields it uses guard themselves.
// A round at rest (the index where the last round found nothing owed) asks the index only where it
// stands.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/upload/upload_buffer.h"
#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/index/index.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/publish/authority_state.h"
#include "daemon/service/write/upload/owed.h"
#include "daemon/service/write/upload/warm_runner.h"
#include "daemon/service/write/upload/writes_for.h"

namespace pelk::service::upload {

inline constexpr uint64_t kDrainAt = 16777216;  // 16 MiB owed ships at once
inline constexpr uint32_t kOwedListed = 4096;

// What a worker reads of the world, so that tests can stand in for it.
struct WorkerEnv {
  std::function<Instant()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::nanoseconds)> sleep;  // a real sleep when empty
  std::optional<std::string> yield_setting;             // PELKOS_UPLOAD_YIELD as set
  std::optional<std::string> gateway;                   // the gateway address, none without one
  Handover* handover = nullptr;                         // the process's sign-in handover when null
  // Called on the worker's thread right before each shipping pass runs.
  std::function<void()> before_pass;
  // The opening settings: whether the files just published have their heads warmed.
  opening::OpeningConfig opening;
};

// What a worker started by the daemon reads: PELKOS_UPLOAD_YIELD, the gateway address and the
// opening settings start-up settled.
WorkerEnv process_env();

class UploadWorker {
 public:
  // Opens the worker's own index connection (retried until it opens), starts the warm-after-upload
  // runner when the opening settings ask for it, makes the buffer from the cache's stores and
  // undrained queue, and settles yielding.
  static UploadWorker start(std::shared_ptr<Daemon> drive, std::shared_ptr<lease::LiveR2> live, WorkerEnv env);
  UploadWorker(UploadWorker&&) noexcept = default;

  // One round, its sleep first.
  void round();
  // Rounds forever.
  [[noreturn]] void run();

  std::chrono::nanoseconds delay() const { return delay_; }
  bool yields() const { return buffer_.yields(); }
  bool yield_pending() const { return yield_pending_; }
  // When the authority is tried next, and what the publication passes keep between rounds.
  const publish::AuthorityState& publication() const { return authority_; }
  // The worker's own index connection (tests watch what a round asks of it).
  index::Index& own_index() { return index_; }

 private:
  UploadWorker(std::shared_ptr<Daemon> drive, std::shared_ptr<lease::LiveR2> live, WorkerEnv env, index::Index index,
               pelk::upload::UploadBuffer buffer);
  void settle_yield();
  bool try_yield(const s3::R2& client);
  void sleep(std::chrono::nanoseconds d);
  std::string line(const std::string& message) const;
  void publish(const lease::Client& client, const Writes& writes, const std::optional<index::ChangeStamp>& at);
  // Answers whether it found nothing owed; `at_rest` takes that as known without asking the index.
  bool ship(const lease::Client& client, const Writes& writes, bool at_rest);
  // Plans the warming of the files published since `owed_before` was read and hands the plans over.
  void warm_published(const std::vector<int64_t>& owed_before);

  std::shared_ptr<Daemon> drive_;
  std::shared_ptr<lease::LiveR2> live_;
  WorkerEnv env_;
  index::Index index_;
  pelk::upload::UploadBuffer buffer_;
  std::chrono::nanoseconds delay_ = kFirstInterval;
  bool yield_pending_ = false;
  std::unique_ptr<SharedOwed> owed_ = std::make_unique<SharedOwed>();
  Instant owed_changed_at_{};
  Instant clear_since_{};
  uint64_t last_owed_ = UINT64_MAX;
  uint64_t session_generation_ = 0;
  std::string install_once_;
  std::string credential_once_;
  // The layout lines keep their own memory: the credential's is forgotten in every round that has
  // a client, and a layout that keeps a drive from writing is said once, not every round.
  std::string layout_once_;
  std::string workspace_once_;
  uint64_t nudges_seen_ = 0;
  publish::AuthorityState authority_;
  // Where the index stood at the start of the last round that found nothing owed, and the pinned
  // layout read then: while the index stays there, a round asks it nothing but where it stands.
  struct AtRest {
    index::ChangeStamp at;
    std::optional<int64_t> pinned;
  };
  std::optional<AtRest> at_rest_;
  std::unique_ptr<WarmRunner> warm_;  // none while warming after uploads is off
};

// The worker thread's body.
[[noreturn]] void upload_worker(std::shared_ptr<Daemon> drive, std::shared_ptr<lease::LiveR2> live);

}  // namespace pelk::service::upload
