/*
 * Lets other threads cut the mover's wait short and leave it a walk request; the flag under the
 * mutex keeps a nudge sent while nobody waits, so the next wait returns at once.
 */
#include "daemon/service/workers/moving/wake.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pelk::service::moving {
namespace {

struct Wake {
  std::mutex mu;
  std::condition_variable cv;
  bool flag = false;
};

Wake& wake() {
  static auto* w = new Wake;
  return *w;
}

std::atomic<bool>& walk_now() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace

void nudge() {
  Wake& w = wake();
  std::lock_guard<std::mutex> lock(w.mu);
  w.flag = true;
  w.cv.notify_all();
}

void walk_soon() {
  // Stored before the nudge, so a mover woken by it finds the request.
  walk_now().store(true);
  nudge();
}

bool take_walk_request() { return walk_now().exchange(false); }

void wait_for_nudge(std::chrono::nanoseconds most) {
  Wake& w = wake();
  std::unique_lock<std::mutex> lock(w.mu);
  w.cv.wait_for(lock, most, [&] { return w.flag; });
  w.flag = false;
}

}  // namespace pelk::service::moving
