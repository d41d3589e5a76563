// R2Backend: a drive's fetch pool reads blocks through this, over the drive's live object-store
// client. It finds a block's place in the drive index, fetches sealed bytes with ranged GETs
// (three attempts for an outage, 2 s then 4 s apart), keeps the drive's reachability record up
// to date, and follows a committed pack that compaction moved: the gateway says where its bytes
// went, they are read there, and this Mac's block locations move after them once the read has its
// bytes (`RelocationFollower`, off the read path, so a busy index never holds a read back).
//
// Thread-safety: called from the pool's threads at once; it holds no lock of its own and no state
// between calls beyond its follower. `locate` holds the drive's index lock (never across a
// request); the follower, the reachability record, the live client and the handover lock
// themselves.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/fetch/pool/backend.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/index.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/read/files/main_index.h"
#include "daemon/service/read/files/relocation_follower.h"

namespace pelk::service {

inline constexpr int kGetAttempts = 3;
inline constexpr std::chrono::seconds kFirstRetryDelay{2};
// While the store has been unreachable this long, only one fetch per probe interval goes out.
inline constexpr std::chrono::seconds kReachGrace{1};
inline constexpr std::chrono::seconds kProbeInterval{2};
inline constexpr const char* kNoCredentials = "block not resident and no R2 credentials";

// Where a vanished pack is asked after, and how a retry waits; the process's own by default.
struct Asking {
  std::function<std::optional<std::string>()> gateway;  // the gateway's base address
  Handover* handover = &session();
  std::function<void(std::chrono::nanoseconds)> sleep;  // between attempts
  std::function<reach::Reach::Clock::time_point()> now;  // what reachability is judged on
  bool unbounded_reads = false;  // the bench control that lets a read wait on a silent store
  static Asking process();
};

class R2Backend : public pool::Backend {
 public:
  R2Backend(MainIndex index, std::shared_ptr<reach::Reach> reach, std::shared_ptr<lease::LiveR2> live,
            Asking asking = Asking::process());

  std::vector<Result<pool::Location, std::string>> locate(const std::vector<opening::BlockRow>& rows) override;
  Result<pool::Bytes, std::string> get(const std::string& key, uint64_t offset, uint32_t len) override;
  pool::TimedGet get_timed(const std::string& key, uint64_t offset, uint32_t len) override;
  std::chrono::nanoseconds silent_for() override;

 private:
  reach::Reach::Clock::time_point now() const;
  pool::TimedGet get_measured(const std::string& key, uint64_t offset, uint32_t len);
  Result<pool::Bytes, std::string> relocated(const lease::Client& client, const std::string& key, uint64_t offset,
                                             uint32_t len);

  MainIndex index_;
  std::shared_ptr<reach::Reach> reach_;
  std::shared_ptr<lease::LiveR2> live_;
  Asking asking_;
  std::shared_ptr<RelocationFollower> follower_;
};

}  // namespace pelk::service
