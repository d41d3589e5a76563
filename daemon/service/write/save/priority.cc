/*
 * Moves the calling thread to another scheduling policy for a scope and puts the old one back when
 * the scope's guard is destroyed. Both enter functions go through enter_class, which reads the
 * current policy, sets the new one and hands the old one to the guard, whose destructor uses the
 * same setter. A refused change is logged, and the caller gets a null guard.
 */
#include "daemon/service/write/save/priority.h"

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {
namespace {

// Held while the refusal function runs, so that function must not call set_thread_class or
// set_class_refusal: the mutex is not recursive.
std::mutex refusal_lock;
std::function<std::optional<int>(int)>& refusal() {
  static std::function<std::optional<int>(int)> r;
  return r;
}

std::string hex(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(value));
  return buf;
}

std::unique_ptr<ClassGuard> enter_class(bool flag, int policy, const std::string& set_failed,
                                        const char* restore_failed) {
  if (!flag) return nullptr;
  // Read before the change, so nested guards unwind in order: Lifted inside Yielding saves
  // SCHED_BATCH and puts that back, not the default.
  int saved = thread_class();
  if (std::optional<int> e = set_thread_class(policy)) {
    say(set_failed + " (errno " + std::to_string(*e) + ")");
    return nullptr;
  }
  return std::make_unique<ClassGuard>(saved, restore_failed);
}

}  // namespace

int thread_class() {
  int p = ::sched_getscheduler(0);
  // A failed query counts as the default policy, so a guard has one to restore.
  return p < 0 ? SCHED_OTHER : p;
}

std::optional<int> set_thread_class(int policy) {
  {
    std::lock_guard hold(refusal_lock);
    if (refusal()) {
      if (std::optional<int> e = refusal()(policy)) return e;
    }
  }
  // SCHED_OTHER and SCHED_BATCH accept only priority 0.
  sched_param p{};
  if (::sched_setscheduler(0, policy, &p) != 0) return errno;
  return std::nullopt;
}

void set_class_refusal(std::function<std::optional<int>(int)> r) {
  std::lock_guard hold(refusal_lock);
  refusal() = std::move(r);
}

ClassGuard::~ClassGuard() {
  if (std::optional<int> e = set_thread_class(saved_)) {
    say(std::string("pelkos-daemon: ") + restore_failed_ + ": restoring " + hex(saved_) + " failed (errno " +
        std::to_string(*e) + ")");
  }
}

std::unique_ptr<ClassGuard> Yielding::enter(bool background) {
  return enter_class(background, SCHED_BATCH,
                     "pelkos-daemon: a landing's staging runs at full priority: setting utility QoS failed",
                     "a connection thread stays at utility QoS after a landing's staging");
}

std::unique_ptr<ClassGuard> Lifted::enter(bool background) {
  return enter_class(background, SCHED_OTHER,
                     "pelkos-daemon: a landing holds the cache lock at utility QoS, so reads wait behind it: setting "
                     "the default class failed",
                     "a landing's staging stays at the default class after holding the cache lock");
}

}  // namespace pelk::service
