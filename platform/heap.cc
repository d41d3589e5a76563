#include "platform/heap.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/threads.h"

namespace pelk::platform {

size_t allocator_arenas() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores == 0 ? kMostArenas : cores, 4, kMostArenas);
}

void keep_freed_memory_for_reuse() {
  // Setting one threshold freezes glibc's own adjustment of both, so both are set: blocks and
  // buffers under 4 MiB come from the heap and are reused, and the heap keeps up to 8 MiB free at its
  // top (glibc's own rule keeps twice the mapping threshold). Larger buffers are still mapped and
  // returned whole when freed.
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
  // Every arena keeps what it frees up to that threshold, and a trim hands back only part of it
  // (none of another arena's top): with glibc's eight arenas per core, a daemon that had saved and
  // served large files on a few dozen threads held about 300 MiB free long after, all but 8 MiB of
  // its heap unused. One arena per core, at most kMostArenas, bounds what they keep; the daemon
  // then held under 50 MiB 10 s after eight readers of 1 GiB, as fast as before.
  ::mallopt(M_ARENA_MAX, static_cast<int>(allocator_arenas()));
}

namespace {

// Never destroyed: the waiting thread may still use it while the process exits.
struct Quiet {
  std::mutex mu;
  std::condition_variable wake;  // only to wait out the quiet period
  int64_t last_call = 0;
  int64_t quiet = 0;
  bool waiting = false;
  std::atomic<uint64_t> given_back{0};
};

Quiet& quiet_state() {
  static Quiet* q = new Quiet;
  return *q;
}

void wait_then_give_back(Quiet& q) {
  set_thread_name("heap-give-back");
  std::unique_lock hold(q.mu);
  for (;;) {
    const int64_t due = q.last_call + q.quiet;
    const int64_t now = monotonic_nanos();
    if (now >= due) break;
    q.wake.wait_for(hold, std::chrono::nanoseconds(due - now));
  }
  q.waiting = false;
  hold.unlock();
  give_back_freed_memory();
}

}  // namespace

void give_back_freed_memory_when_quiet(int64_t quiet_nanos) {
  Quiet& q = quiet_state();
  std::lock_guard hold(q.mu);
  q.last_call = monotonic_nanos();
  q.quiet = quiet_nanos;
  if (q.waiting) return;
  auto started = start_thread([&q] { wait_then_give_back(q); });
  if (!started) return;  // no thread now: the next call tries again
  started->detach();
  q.waiting = true;
}

void give_back_freed_memory() {
  ::malloc_trim(0);
  quiet_state().given_back.fetch_add(1);
}

uint64_t freed_memory_given_back() { return quiet_state().given_back.load(); }

}  // namespace pelk::platform
