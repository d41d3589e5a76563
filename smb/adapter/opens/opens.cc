/*
 * Counts, per file and mode bit, how many holders have a file open, and how many requests are
 * running, and encodes both for a reporting task. change() and request_began() wake that task only
 * when there is something new to tell; body() then drains the changes and notes what it told. The
 * registry and the request activity have a lock each, and body() takes them one after the other.
 */
#include "smb/adapter/opens/opens.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "daemon/service/serve/wire/put.h"
#include "platform/clock.h"
#include "smb/adapter/opens/session_id.h"

namespace pelk::smb::adapter {
namespace {

// Order matters: since() scans from the last bit down, so a file open for reading since 100 and
// saving since 500 reports 500.
constexpr uint8_t kBitValues[4] = {kOpenRead, kOpenWrite, kOpenDeleteOnClose, kOpenSaving};
constexpr int64_t kNanosPerMilli = 1'000'000;

// The spawned task owns its reporter from the moment it is made: report() takes its own share only
// once it first runs, and a reporter let go of before then would be gone by that time.
asio::awaitable<void> run_report(std::shared_ptr<Opens> opens) { co_await opens->report(); }

}  // namespace

uint64_t wall_millis_now() { return static_cast<uint64_t>(platform::wall_millis()); }

uint8_t Opens::Entry::mode() const {
  uint8_t mode = 0;
  for (int i = 0; i < 4; ++i) {
    if (bits[i].count > 0) mode |= kBitValues[i];
  }
  return mode;
}

uint64_t Opens::Entry::since() const {
  for (int i = 3; i >= 0; --i) {
    if (bits[i].count > 0) return bits[i].since;
  }
  return 0;
}

Opens::Opens(std::string socket_path, OpensClocks clocks)
    : socket_path_(std::move(socket_path)), clocks_(std::move(clocks)), session_id_(new_session_id()) {
  idle_since_ = clocks_.clock->now();
}

std::shared_ptr<Opens> Opens::make(std::string socket_path, std::optional<asio::any_io_executor> runtime,
                                   OpensClocks clocks) {
  std::shared_ptr<Opens> opens(new Opens(std::move(socket_path), std::move(clocks)));
  // Without a runtime no report task starts, and body() can still be called directly.
  if (runtime) asio::co_spawn(*runtime, run_report(opens), asio::detached);
  return opens;
}

// Only a change of the combined mode is signalled. With two readers, the first to end takes the
// count from 2 to 1, the mode stays the same and nobody is woken.
void Opens::change(uint64_t file, uint8_t mode, bool on) {
  bool changed = false;
  {
    std::lock_guard hold(registry_mu_);
    // Creates the entry if there is none, even when taking modes away; the erase below removes it
    // again if no bit is held.
    Entry& entry = registry_[file];
    const uint8_t before = entry.mode();
    for (int i = 0; i < 4; ++i) {
      if (!(mode & kBitValues[i])) continue;
      Bit& bit = entry.bits[i];
      if (on) {
        // Stamped by the first holder only; later holders keep the earlier time.
        if (bit.count == 0) bit.since = clocks_.wall_millis();
        ++bit.count;
      } else if (bit.count > 0) {
        --bit.count;
      }
    }
    const uint8_t after = entry.mode();
    if (after == 0) registry_.erase(file);
    changed = after != before;
    if (changed) changed_.insert(file);
  }
  if (changed) signal();
}

bool Opens::holds(uint64_t file) const {
  std::lock_guard hold(registry_mu_);
  return registry_.contains(file);
}

void Opens::request_began() {
  bool wake = false;
  {
    std::lock_guard hold(activity_mu_);
    ++requests_;
    // One wake per busy spell: further requests stay quiet until a body has reported none running.
    if (!told_busy_) {
      told_busy_ = true;
      wake = true;
    }
  }
  if (wake) signal();
}

void Opens::request_ended() {
  std::lock_guard hold(activity_mu_);
  const uint32_t before = requests_;
  if (requests_ > 0) --requests_;
  // Idle time starts when the last running request ends, not at each end.
  if (before <= 1) idle_since_ = clocks_.clock->now();
}

// The signal flag is cleared before the state is read, so a change arriving meanwhile sets it
// again and costs at most an extra wake, never a lost one.
std::vector<uint8_t> Opens::body(bool full) {
  // This body carries every change signalled so far: the task need not wake for them again.
  signalled_.store(false, std::memory_order_release);
  std::vector<uint8_t> out;
  wire::put_u64(out, session_id_);
  {
    std::lock_guard hold(registry_mu_);
    std::vector<uint64_t> files;
    if (full) {
      for (const auto& [file, entry] : registry_) files.push_back(file);
    } else {
      files.assign(changed_.begin(), changed_.end());
    }
    changed_.clear();
    wire::put_u32(out, static_cast<uint32_t>(files.size()));
    for (uint64_t file : files) {
      auto it = registry_.find(file);
      wire::put_u64(out, file);
      // A changed file no longer in the registry is sent with mode 0 and time 0, which tells that
      // it was closed.
      wire::put_u8(out, it == registry_.end() ? 0 : it->second.mode());
      wire::put_u64(out, it == registry_.end() ? 0 : it->second.since());
    }
  }
  std::lock_guard hold(activity_mu_);
  wire::put_u32(out, requests_);
  uint64_t idle_for = 0;
  if (requests_ == 0) {
    const int64_t idle = clocks_.clock->now() - idle_since_;
    // Rounds down to whole milliseconds: 2,500,000 ns gives 2. A clock reading behind idle_since_
    // gives 0.
    idle_for = idle <= 0 ? 0 : static_cast<uint64_t>(idle / kNanosPerMilli);
  }
  wire::put_u64(out, idle_for);
  // Records what this body said, so idle_owed() stays true after the last request ends until a
  // body has carried the zero.
  told_busy_ = requests_ > 0;
  return out;
}

bool Opens::told_busy() const {
  std::lock_guard hold(activity_mu_);
  return told_busy_;
}

bool Opens::idle_owed() const {
  std::lock_guard hold(activity_mu_);
  return told_busy_ && requests_ == 0;
}

void Opens::stop() {
  stopping_.store(true, std::memory_order_release);
  wake_.notify();
}

void Opens::signal() {
  signalled_.store(true, std::memory_order_release);
  wake_.notify();
}

}  // namespace pelk::smb::adapter
