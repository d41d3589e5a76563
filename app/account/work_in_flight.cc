/*
 * Tracks running work through shared tickets: entering files a cancel token under a fresh id, and
 * destroying the last ticket copy erases it and wakes a waiting close. Tickets share ownership of
 * the state, so it lasts until the final one is gone.
 */
#include "app/account/work_in_flight.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace pelk::app::account {

struct WorkInFlight::State {
  mutable std::mutex lock;
  std::condition_variable left;
  bool closed = false;
  uint64_t next = 0;
  std::map<uint64_t, CancelToken> running;
};

struct WorkInFlight::Entry {
  std::shared_ptr<State> state;
  uint64_t id;
  ~Entry() {
    {
      std::lock_guard g(state->lock);
      state->running.erase(id);
    }
    state->left.notify_all();
  }
};

WorkInFlight::WorkInFlight() : state_(std::make_shared<State>()) {}

WorkInFlight::Ticket WorkInFlight::enter(const CancelToken& cancel) {
  std::lock_guard g(state_->lock);
  if (state_->closed) {
    cancel.cancel();
    return nullptr;
  }
  const uint64_t id = state_->next++;
  state_->running.emplace(id, cancel);
  return Ticket(new Entry{state_, id});
}

void WorkInFlight::close() {
  std::unique_lock g(state_->lock);
  // Set under the lock enter takes, so no work can slip in unseen by the cancelling loop.
  state_->closed = true;
  for (const auto& [id, cancel] : state_->running) cancel.cancel();
  // Waiting releases the lock, which ending tickets need to erase themselves.
  state_->left.wait(g, [this] { return state_->running.empty(); });
}

bool WorkInFlight::closed() const {
  std::lock_guard g(state_->lock);
  return state_->closed;
}

int WorkInFlight::running() const {
  std::lock_guard g(state_->lock);
  return static_cast<int>(state_->running.size());
}

}  // namespace pelk::app::account
