// What the listener and peer tests share: a stub connection handler whose operations stand for
// the cases a real one answers (an echo, failures, refusals, long and slow replies, progress), a
// clock the handler moves, and a log kept in memory.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/service/serve/listener/listener.h"
#include "daemon/service/serve/wire/connection_handler.h"
#include "testing/still_clock.h"

namespace pelk::testing {

// Operations of the stub handler.
enum StubOp : uint8_t {
  kEcho = 1,            // answers its body
  kFailDisk = 2,        // fails with "disk broke", class disk
  kRefuseF9 = 3,        // refuses with status 0xF9
  kOverCap = 6,         // answers one byte over the frame cap
  kLong = 7,            // answers 64 MiB
  kCommitWithProgress = 14,  // two progress frames (1, 1) and (2, 2), then "done"
  kOpenReport = 21,     // answers nothing
};

class StubHandler : public wire::ConnectionHandler {
 public:
  explicit StubHandler(std::shared_ptr<StillClock> clock) : clock_(std::move(clock)) {}

  // The operation op takes this long on the stub clock.
  void set_duration(uint8_t op, int64_t nanos);

  wire::OpResult handle(const wire::Request& request) override;
  std::optional<std::string> slot_name(size_t position) const override;
  void connection_ended(size_t position, uint64_t connection, const std::vector<uint64_t>& handles) override;

  std::vector<std::vector<uint64_t>> ended() const;

 private:
  std::shared_ptr<StillClock> clock_;
  mutable std::mutex lock_;
  std::map<uint8_t, int64_t> durations_;
  std::vector<std::vector<uint64_t>> ended_;
};

// Connection threads may log after a test is done with them: the sink shares the lines.
class MemoryLog {
 public:
  listener::DaemonLog sink();
  std::vector<std::string> lines() const;
  size_t count(const std::string& needle) const;
  std::string text() const;

 private:
  struct Lines {
    std::mutex lock;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
};

}  // namespace pelk::testing
