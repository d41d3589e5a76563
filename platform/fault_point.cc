/*
 * Keeps one process-wide record of the armed point and ends the process once that point has been
 * passed the chosen number of times. Each pass enters reached, which reads the environment once,
 * leaves early while g_active is false, and otherwise counts and compares under the record's
 * mutex. Arming and counting are independent and can be on together.
 */
#include "platform/fault_point.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pelk::fault {
namespace {

struct Armed {
  std::mutex mu;
  std::string name;
  uint64_t hit = 0;
  uint64_t seen = 0;
  Action action = Action::exit;
  bool counting = false;
  std::map<std::string, uint64_t> counts;
};

Armed& state() {
  static Armed* s = new Armed();  // never destroyed: points may be passed during exit
  return *s;
}

// Lets reached skip the mutex while nothing is armed or counted.
std::atomic<bool> g_active{false};
std::once_flag g_env_once;

void arm_locked(Armed& s, const std::string& name, uint64_t hit, Action action) {
  s.name = name;
  s.hit = hit;
  s.seen = 0;
  s.action = action;
}

void read_environment() {
  const char* spec = std::getenv("PELK_CRASH_AT");
  if (spec == nullptr || *spec == 0) return;
  std::string text(spec);
  auto a = text.find(':');
  auto b = a == std::string::npos ? std::string::npos : text.find(':', a + 1);
  // "a:3:kill" arms a for its third pass with SIGKILL. Without two colons nothing is armed, and an
  // action other than "kill" means exit.
  if (a == std::string::npos || b == std::string::npos) return;
  Armed& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  arm_locked(s, text.substr(0, a), std::strtoull(text.substr(a + 1, b - a - 1).c_str(), nullptr, 10),
             text.substr(b + 1) == "kill" ? Action::kill : Action::exit);
  g_active.store(true);
}

[[noreturn]] void end_here(Action action) {
  if (action == Action::kill) {
    ::kill(::getpid(), SIGKILL);
  }
  ::_exit(kExitStatus);
}

}  // namespace

void arm(const std::string& name, uint64_t hit, Action action) {
  // Uses up the once flag, so a later reached cannot read the environment over this arming.
  std::call_once(g_env_once, [] {});
  Armed& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  arm_locked(s, name, hit, action);
  g_active.store(true);
}

void disarm() {
  Armed& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.name.clear();
  s.hit = 0;
  s.counting = false;
  s.counts.clear();
  g_active.store(false);
}

void start_counting() {
  Armed& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.counting = true;
  s.counts.clear();
  g_active.store(true);
}

std::map<std::string, uint64_t> counts() {
  Armed& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.counts;
}

void reached(const char* name) {
  std::call_once(g_env_once, read_environment);
  if (!g_active.load(std::memory_order_relaxed)) return;
  Armed& s = state();
  std::unique_lock<std::mutex> lock(s.mu);
  if (s.counting) ++s.counts[name];
  // With a hit of 3 the first two passes only raise seen; a hit of 0 never fires.
  if (s.hit != 0 && s.name == name && ++s.seen == s.hit) {
    end_here(s.action);
  }
}

}  // namespace pelk::fault
