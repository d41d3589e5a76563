// LiveR2: a drive's swappable object-store client. It holds the client of the credential in
// force, or the reason there is none, and replaces the client in place when the lease is renewed.
// Workers take the current client for each request; a request refused for its credential rings
// the bell, waits a bounded time for a fresh client and is retried once (`call`). The live client
// never talks to the gateway itself: the lease worker does, and installs what it gets.
//
// Thread-safety: every method may be called from any thread. `current` is behind a reader-writer
// lock held only to exchange the value; the bell has its own mutex and condition variable. Lock
// order: renew holds the bell's mutex while it briefly takes the read lock of `current`; swap and
// put release `current` before they take the bell's mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <variant>

#include "daemon/remote/s3/r2.h"
#include "platform/log.h"

namespace pelk::lease {

using s3::R2;
using s3::R2Error;
using Client = std::shared_ptr<const R2>;
// The current client, or the text saying why there is none.
using Current = std::variant<Client, std::string>;

inline constexpr std::chrono::seconds kRenewWait{40};

class LiveR2 {
 public:
  // A client under a leased credential.
  static std::shared_ptr<LiveR2> leased(R2 client);
  // A client under a static credential that nothing renews.
  static std::shared_ptr<LiveR2> fixed(R2 client);
  // No client: the credential was refused while the drive opened.
  static std::shared_ptr<LiveR2> dead_refused(std::string text);
  // No client yet, for the reason given; a later swap installs one.
  static std::shared_ptr<LiveR2> waiting(std::string text);

  Current client() const;
  // Installs a new client; its silence measure continues from the old client's last answer.
  void swap(R2 client);
  // Records a failure unless `expected` is given and no longer current; answers whether it did.
  bool put(const Client* expected, std::string text, bool terminal);
  bool fail(std::string text) { return put(nullptr, std::move(text), false); }
  bool refuse(std::string text) { return put(nullptr, std::move(text), true); }
  bool refuse_if(const Client& expected, std::string text) { return put(&expected, std::move(text), true); }

  void changed();
  void ring();
  // Waits until the bell is rung or `longest` has passed; answers (and clears) whether it rang.
  bool nap(std::chrono::nanoseconds longest);
  // Waits until a client is in force or `longest` has passed; answers whether one is. A worker
  // backing off for want of a credential starts again when the lease worker installs one.
  bool await_client(std::chrono::nanoseconds longest);
  // Waits for a client other than `used`, ringing the bell for the lease worker.
  Current renew(const Client& used, std::chrono::nanoseconds longest);
  bool terminal() const { return terminal_.load(std::memory_order_acquire); }
  bool is_fixed() const { return fixed_; }

  // Runs request on `used`; on a refused credential renews once and runs it once more.
  template <class T>
  Result<T, R2Error> call(const Client& used, const std::function<Result<T, R2Error>(const R2&)>& request,
                          std::chrono::nanoseconds wait = kRenewWait);

  // The refusal handling of `call`, shared with the live store: logs and renews; answers a fresh
  // client, or the error to return instead (the first error, or the outage error).
  std::variant<Client, R2Error> after_refusal(const Client& used, const R2Error& first,
                                              std::chrono::nanoseconds wait);

 private:
  LiveR2(Current current, bool terminal, bool fixed)
      : current_(std::move(current)), terminal_(terminal), fixed_(fixed) {}

  mutable std::mutex bell_mu_;
  std::condition_variable bell_cv_;
  uint64_t changes_ = 0;  // guarded by bell_mu_
  bool rung_ = false;     // guarded by bell_mu_
  // A renewal asked for a client other than the one in hand; the next change answers it, whether
  // or not the lease worker has taken the ask yet. Guarded by bell_mu_.
  bool asked_ = false;
  mutable std::shared_mutex current_mu_;
  Current current_;  // guarded by current_mu_
  std::atomic<bool> terminal_;
  const bool fixed_;
};

template <class T>
Result<T, R2Error> LiveR2::call(const Client& used, const std::function<Result<T, R2Error>(const R2&)>& request,
                                std::chrono::nanoseconds wait) {
  auto first = request(*used);
  if (first.ok() || !first.error().credential_refused()) return first;
  auto next = after_refusal(used, first.error(), wait);
  if (auto* fresh = std::get_if<Client>(&next)) return request(**fresh);
  return Err(std::get<R2Error>(std::move(next)));
}

}  // namespace pelk::lease
