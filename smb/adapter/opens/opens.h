// Opens: one share's reporter of open files to its drive's daemon. The share's handles, scratch
// copies and landings say which files they hold and in which modes; the share backend says when an
// SMB request begins and ends. A task on the server's runtime tells the daemon (operation 21) over
// one long-lived connection of its own: in full after every connect, since the daemon forgets a
// reporter's files when its connection closes, and then only the files whose mode changed, plus
// whether the share is busy. The daemon shows those files as in use and holds back work on them.
//
// Thread-safety: any threads. The registry and the activity each have their own mutex; neither is
// held while the task is woken, and the task takes them one after the other, never both.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "smb/server/runtime/notify.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::adapter {

// The mode bits of a file, as the daemon reads them.
inline constexpr uint8_t kOpenRead = 0x1;
inline constexpr uint8_t kOpenWrite = 0x2;
inline constexpr uint8_t kOpenDeleteOnClose = 0x4;
// The file owes a save that is not on the drive yet.
inline constexpr uint8_t kOpenSaving = 0x8;

// The report operation and its reply statuses.
inline constexpr uint8_t kOpReport = 21;
inline constexpr uint8_t kReportAccepted = 0x80;

// Milliseconds since 1970 on CLOCK_REALTIME, 0 when it reads earlier.
uint64_t wall_millis_now();

// What a reporter reads time from: its waits and the share's idle instants on `clock`
// (nanoseconds), the since stamps of the records from `wall_millis`.
struct OpensClocks {
  std::shared_ptr<TimerClock> clock = steady_timer_clock();
  std::function<uint64_t()> wall_millis = wall_millis_now;
};

class Opens : public std::enable_shared_from_this<Opens> {
 public:
  // A reporter for the drive socket at `socket_path`, with nothing open and idle since now. With a
  // runtime, its report task starts there at once and runs for the life of the process.
  static std::shared_ptr<Opens> make(std::string socket_path, std::optional<asio::any_io_executor> runtime,
                                     OpensClocks clocks = {});
  Opens(const Opens&) = delete;
  Opens& operator=(const Opens&) = delete;

  // Marks (`on`) or ends one mark of `file` in the bits of `mode`. Each bit counts its marks, so
  // two holders of one bit keep it until both ended; a bit's since is when its count last rose
  // from 0. When the file's mode changed it is reported at the next report.
  void change(uint64_t file, uint8_t mode, bool on);

  // Whether the share holds `file` open in any mode (reading included).
  bool holds(uint64_t file) const;

  // The share backend's hooks around every SMB request of the share.
  void request_began();
  void request_ended();

  // One report body: every file of the registry when `full`, else the files changed since the
  // last body (in ascending id, each with mode 0 and since 0 once it has no mark left), then the
  // share's activity. Building it empties the changed set and notes whether it said busy.
  std::vector<uint8_t> body(bool full);
  // A body said busy and no body has said idle since.
  bool told_busy() const;
  // Told busy while no request is in progress: the daemon is owed the news that the share is idle.
  bool idle_owed() const;

  // The report task: connect, report in full, then report changes as they come, with a heartbeat
  // at least every 10 s and the idle news within 10 ms of the share's last request.
  asio::awaitable<void> report();
  // Ends the report task at its next wait (an exchange under way finishes first): for the end of
  // the process, or of a test.
  void stop();

  uint64_t session_id() const { return session_id_; }
  const std::string& socket_path() const { return socket_path_; }

 private:
  struct Bit {
    uint32_t count = 0;
    uint64_t since = 0;
  };
  struct Entry {
    Bit bits[4];
    uint8_t mode() const;
    // The since of the highest bit set (saving, else delete on close, else write, else read).
    uint64_t since() const;
  };

  Opens(std::string socket_path, OpensClocks clocks);
  enum class Woken : uint8_t { Signal, Slept, Stopped };
  // Wakes the report task: the signal is kept until the task next waits for one.
  void signal();
  // Waits until the clock reads `until`, or for signal() when `signals` (a signal that comes
  // during a plain sleep is kept for the next wait that takes them), or for stop().
  asio::awaitable<Woken> wait(int64_t until, bool signals);

  const std::string socket_path_;
  const OpensClocks clocks_;
  const uint64_t session_id_;

  mutable std::mutex registry_mu_;
  std::map<uint64_t, Entry> registry_;
  std::set<uint64_t> changed_;

  mutable std::mutex activity_mu_;
  uint32_t requests_ = 0;
  int64_t idle_since_ = 0;
  bool told_busy_ = false;

  // The task's wake-up: signal() sets the flag before it notifies, so the task tells a wake of
  // signal() from one of its own sleep's alarm, which notifies the same permit.
  std::atomic<bool> signalled_{false};
  std::atomic<bool> stopping_{false};
  Notify wake_;
};

}  // namespace pelk::smb::adapter
