// Handover: the sign-in session the application hands down (organisation id and session token),
// which every gateway call of the daemon signs with, and the number of handovers so far. Drives
// pick a new session up at their lease worker's next pass; nothing is told when it changes.
//
// The token is a secret: it is kept in memory only, and no log line or error text carries it.
//
// Thread-safety: any thread may call any method. The lock guards only the pair; the generation is
// raised after the lock is released, so a reader that takes the generation first and the pair
// second sees a handover landing between the two as a new generation at its next look.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace pelk::service {

struct Session {
  std::string org;
  std::string token;
};

class Handover {
 public:
  // Replaces the session held, then raises the generation by one.
  void hand(std::string org, std::string token);
  std::optional<Session> held() const;
  // Handovers so far (0 before the first).
  uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

 private:
  mutable std::mutex mu_;
  std::optional<Session> held_;  // guarded by mu_
  std::atomic<uint64_t> generation_{0};
};

// The process's one handover: start-up's sign-in from the environment and operation 35 hand to
// it; every drive leases through it.
Handover& session();

}  // namespace pelk::service
