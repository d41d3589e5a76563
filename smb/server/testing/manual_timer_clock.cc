/*
 * Keeps a clock that moves when advance() is called and rings alarms by posting them to their
 * executors. alarm() stores an entry, or posts the ring at once if it is already due; advance()
 * takes out the entries that have fallen due. The lock is released before anything is posted. The
 * returned alarm object stands for the booking, and destroying it cancels the ring.
 */
#include "smb/server/testing/manual_timer_clock.h"

#include <algorithm>
#include <atomic>

#include <asio/post.hpp>

#include "testing/eventually.h"

namespace pelk::smb::testing {

struct ManualTimerClock::Entry {
  int64_t at = 0;
  asio::any_io_executor executor;
  std::function<void()> ring;
  // Set when the alarm is dropped: a ring already posted then does nothing.
  std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
};

class ManualTimerClock::ManualAlarm final : public Alarm {
 public:
  ManualAlarm(std::weak_ptr<ManualTimerClock> clock, uint64_t id, std::shared_ptr<std::atomic<bool>> dropped)
      : clock_(std::move(clock)), id_(id), dropped_(std::move(dropped)) {}
  ~ManualAlarm() override {
    // The flag stops a ring that is posted but has not started, and drop() removes one still
    // waiting. A ring already running is not waited for.
    dropped_->store(true);
    if (auto clock = clock_.lock()) clock->drop(id_);
  }

 private:
  // Weak, so an alarm may outlive its clock.
  std::weak_ptr<ManualTimerClock> clock_;
  uint64_t id_;
  std::shared_ptr<std::atomic<bool>> dropped_;
};

namespace {

void ring_on(asio::any_io_executor executor, std::function<void()> ring, std::shared_ptr<std::atomic<bool>> dropped) {
  asio::post(executor, [ring = std::move(ring), dropped = std::move(dropped)] {
    if (!dropped->load()) ring();
  });
}

}  // namespace

int64_t ManualTimerClock::now() const {
  std::lock_guard lock(mu_);
  return now_;
}

std::unique_ptr<Alarm> ManualTimerClock::alarm(const asio::any_io_executor& executor, int64_t at,
                                               std::function<void()> ring) {
  auto entry = std::make_shared<Entry>(Entry{at, executor, std::move(ring)});
  uint64_t id = 0;
  bool due = false;
  {
    std::lock_guard lock(mu_);
    id = next_id_++;
    // A time equal to now counts as due. Such an alarm is never stored, so await_alarm() and
    // alarms() do not see it.
    due = at <= now_;
    if (!due) entries_.emplace(id, entry);
  }
  if (due) ring_on(entry->executor, entry->ring, entry->dropped);
  return std::make_unique<ManualAlarm>(weak_from_this(), id, entry->dropped);
}

void ManualTimerClock::advance(std::chrono::nanoseconds by) {
  std::vector<std::shared_ptr<Entry>> due;
  {
    std::lock_guard lock(mu_);
    now_ += by.count();
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second->at <= now_) {
        due.push_back(it->second);
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The map is ordered by id, so without the sort alarms at 7 and 3, booked in that order, would
  // be posted in that order too.
  std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->at < b->at; });
  for (auto& e : due) ring_on(e->executor, std::move(e->ring), e->dropped);
}

void ManualTimerClock::advance_to(std::chrono::nanoseconds since_start) {
  // Never goes back: a target of 5 s when the clock stands at 8 s gives max(0, -3 s), an advance
  // of nothing.
  advance(std::chrono::nanoseconds(std::max<int64_t>(0, kStart + since_start.count() - now())));
}

bool ManualTimerClock::await_alarm(std::chrono::nanoseconds since_start) const {
  const int64_t at = kStart + since_start.count();
  return pelk::testing::eventually([&] {
    std::lock_guard lock(mu_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.second->at == at; });
  });
}

std::vector<std::chrono::nanoseconds> ManualTimerClock::alarms() const {
  std::vector<std::chrono::nanoseconds> out;
  {
    std::lock_guard lock(mu_);
    for (const auto& [id, e] : entries_) out.emplace_back(e->at - kStart);
  }
  std::sort(out.begin(), out.end());
  return out;
}

platform::NanosClock ManualTimerClock::reader() {
  // The returned function shares ownership, so the clock lives at least as long as its reader.
  return [self = shared_from_this()] { return self->now(); };
}

void ManualTimerClock::drop(uint64_t id) {
  std::lock_guard lock(mu_);
  // Does nothing if advance() has already taken the entry out.
  entries_.erase(id);
}

}  // namespace pelk::smb::testing
