/*
 * Pairs the current value, a client or the text saying why there is none, with a bell and a change
 * counter. swap and put set the value under its own lock, release that, then call changed, which
 * advances the counter and wakes the waiters. renew asks for a client and waits for the counter to
 * move, while nap is where the lease worker picks up that ask.
 */
#include "daemon/remote/lease/live_r2.h"

namespace pelk::lease {

std::shared_ptr<LiveR2> LiveR2::leased(R2 client) {
  return std::shared_ptr<LiveR2>(new LiveR2(std::make_shared<const R2>(std::move(client)), false, false));
}

std::shared_ptr<LiveR2> LiveR2::fixed(R2 client) {
  return std::shared_ptr<LiveR2>(new LiveR2(std::make_shared<const R2>(std::move(client)), false, true));
}

std::shared_ptr<LiveR2> LiveR2::dead_refused(std::string text) {
  return std::shared_ptr<LiveR2>(new LiveR2(std::move(text), true, false));
}

std::shared_ptr<LiveR2> LiveR2::waiting(std::string text) {
  return std::shared_ptr<LiveR2>(new LiveR2(std::move(text), false, false));
}

// Returns a copy, so a request keeps its client alive even when a swap replaces it meanwhile.
Current LiveR2::client() const {
  std::shared_lock<std::shared_mutex> lock(current_mu_);
  return current_;
}

void LiveR2::swap(R2 client) {
  {
    std::unique_lock<std::shared_mutex> lock(current_mu_);
    // Has to happen before the move below, after which the client is const.
    if (auto* old = std::get_if<Client>(&current_)) client.carry_heard_from(**old);
    current_ = std::make_shared<const R2>(std::move(client));
  }
  terminal_.store(false, std::memory_order_release);
  changed();
}

bool LiveR2::put(const Client* expected, std::string text, bool terminal) {
  {
    std::unique_lock<std::shared_mutex> lock(current_mu_);
    // Clients are compared by identity. If A was refused but B is installed by now, the late
    // report about A returns false and leaves B in force.
    if (expected != nullptr) {
      auto* now = std::get_if<Client>(&current_);
      if (now == nullptr || *now != *expected) return false;
    }
    current_ = std::move(text);
    terminal_.store(terminal, std::memory_order_release);
  }
  changed();
  return true;
}

void LiveR2::changed() {
  {
    std::lock_guard<std::mutex> lock(bell_mu_);
    changes_++;
    // Every renewal waiting now wakes to this change, so an ask made while the lease worker was
    // already minting has been answered: it must not send the worker round for another credential.
    asked_ = false;
  }
  bell_cv_.notify_all();
}

void LiveR2::ring() {
  {
    std::lock_guard<std::mutex> lock(bell_mu_);
    rung_ = true;
  }
  bell_cv_.notify_all();
}

// The flags outlast the call that set them, so a ring before the nap ends it at once.
bool LiveR2::nap(std::chrono::nanoseconds longest) {
  std::unique_lock<std::mutex> lock(bell_mu_);
  bell_cv_.wait_for(lock, longest, [&] { return rung_ || asked_; });
  const bool was = rung_ || asked_;
  rung_ = false;
  asked_ = false;
  return was;
}

bool LiveR2::await_client(std::chrono::nanoseconds longest) {
  std::unique_lock<std::mutex> bell(bell_mu_);
  // Read under the bell's mutex, which every change takes after it sets the value: no
  // installation can fall between the look and the wait.
  return bell_cv_.wait_for(bell, longest, [&] {
    std::shared_lock<std::shared_mutex> lock(current_mu_);
    return std::holds_alternative<Client>(current_);
  });
}

Current LiveR2::renew(const Client& used, std::chrono::nanoseconds longest) {
  if (fixed_) return std::string("nothing renews this credential");
  std::unique_lock<std::mutex> bell(bell_mu_);
  // Noted under the bell's mutex before the look at the current value. A swap after that look
  // needs this mutex to advance the counter, so its change cannot be missed.
  const uint64_t noted = changes_;
  {
    std::shared_lock<std::shared_mutex> lock(current_mu_);
    if (auto* now = std::get_if<Client>(&current_); now != nullptr && *now != used) return *now;
  }
  asked_ = true;
  // Naps and renewals share one condition variable; waking a single waiter could pick another
  // renewal and leave the lease worker asleep.
  bell_cv_.notify_all();
  // A recorded failure moves the counter too, so the answer may be a text well before the time is
  // up.
  if (bell_cv_.wait_for(bell, longest, [&] { return changes_ != noted; })) {
    bell.unlock();
    return client();
  }
  return "no fresh credential within " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(longest).count()) + "s";
}

std::variant<Client, R2Error> LiveR2::after_refusal(const Client& used, const R2Error& first,
                                                    std::chrono::nanoseconds wait) {
  log_line("pelkos-r2: R2 REFUSED the credential in hand before its lease said it would expire: " + first.text() +
           ". Dropping it, asking for a fresh one and retrying this request once");
  Current next = renew(used, wait);
  if (auto* fresh = std::get_if<Client>(&next)) return *fresh;
  const std::string& why = std::get<std::string>(next);
  // With a fixed or terminally refused credential the first error is final. Otherwise the failure
  // is reported as an outage.
  if (fixed_ || terminal()) {
    log_line("pelkos-r2: no fresh credential to retry with (" + why + "); the refusal stands");
    return first;
  }
  log_line("pelkos-r2: no fresh credential to retry with (" + why +
           "); the gateway is not answering, so this is an outage, not a refusal");
  return R2Error::http("R2 refused the credential in hand and the gateway could not be reached to renew it (" +
                       why + "): " + first.text());
}

}  // namespace pelk::lease
