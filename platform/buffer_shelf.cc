#include "platform/buffer_shelf.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>

#include "platform/threads.h"

namespace pelk::platform {

std::vector<uint8_t> BufferShelf::take(size_t n) {
  if (n >= kShelvedFrom) {
    std::vector<uint8_t> found;
    {
      std::lock_guard hold(mu_);
      // The smallest that holds n, so that a small take leaves the large buffers to large ones.
      auto best = kept_.end();
      for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->buffer.capacity() >= n && (best == kept_.end() || it->buffer.capacity() < best->buffer.capacity()))
          best = it;
      if (best != kept_.end()) {
        found = std::move(best->buffer);
        kept_.erase(best);
      }
    }
    if (found.capacity() >= n) {
      // Growing within the capacity zeroes only the new tail; memory already mapped takes no fault.
      found.resize(n);
      return found;
    }
  }
  return std::vector<uint8_t>(n);
}

namespace {

bool shelved(size_t capacity) { return capacity >= kShelvedFrom && capacity <= kShelfBytes; }

}  // namespace

bool BufferShelf::give(std::vector<uint8_t>&& buffer) {
  const size_t size = buffer.capacity();
  if (!shelved(size)) return false;
  std::vector<uint8_t> dropped;  // freed after the lock is let go
  std::lock_guard hold(mu_);
  size_t total = size;
  for (const Kept& k : kept_) total += k.buffer.capacity();
  while (!kept_.empty() && (kept_.size() >= kShelfBuffers || total > kShelfBytes)) {
    total -= kept_.front().buffer.capacity();
    dropped = std::move(kept_.front().buffer);
    kept_.erase(kept_.begin());
  }
  kept_.push_back(Kept{std::move(buffer), clock_()});
  return true;
}

bool BufferShelf::sweep() {
  std::vector<Kept> idle;  // freed after the lock is let go
  std::lock_guard hold(mu_);
  const int64_t now = clock_();
  auto stale = std::stable_partition(kept_.begin(), kept_.end(),
                                     [&](const Kept& k) { return now - k.given_at < kShelfIdleNanos; });
  std::move(stale, kept_.end(), std::back_inserter(idle));
  kept_.erase(stale, kept_.end());
  return !kept_.empty();
}

size_t BufferShelf::kept_bytes() {
  std::lock_guard hold(mu_);
  size_t total = 0;
  for (const Kept& k : kept_) total += k.buffer.capacity();
  return total;
}

namespace {

// Never destroyed: the sweeper may still be waiting on it while the process exits.
struct ProcessShelf {
  BufferShelf shelf;
  std::mutex mu;
  std::condition_variable pause;  // never notified: the sweeper only waits out its period on it
  bool sweeping = false;
};

ProcessShelf& process_shelf() {
  static ProcessShelf* shelf = new ProcessShelf;
  return *shelf;
}

void sweep_while_kept(ProcessShelf& p) {
  set_thread_name("buffer-shelf");
  std::unique_lock hold(p.mu);
  for (;;) {
    p.pause.wait_for(hold, std::chrono::nanoseconds(kShelfIdleNanos / 2));
    hold.unlock();
    const bool more = p.shelf.sweep();
    hold.lock();
    if (!more && p.shelf.kept_bytes() == 0) {
      p.sweeping = false;
      return;
    }
  }
}

}  // namespace

std::vector<uint8_t> take_buffer(size_t n) { return process_shelf().shelf.take(n); }

void give_buffer(std::vector<uint8_t>&& buffer) {
  if (!shelved(buffer.capacity())) return;
  ProcessShelf& p = process_shelf();
  std::lock_guard hold(p.mu);
  if (!p.sweeping) {
    // Without a sweeper nothing is kept: a buffer left on the shelf would stay for good.
    auto started = start_thread([&p] { sweep_while_kept(p); });
    if (!started) return;
    started->detach();
    p.sweeping = true;
  }
  (void)p.shelf.give(std::move(buffer));
}

}  // namespace pelk::platform
