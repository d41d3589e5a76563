// Large buffers whose memory is reused from one reply to the next.
//
// glibc maps every block from 4 MiB up afresh (see heap.h) and unmaps it when freed, so a 64 MiB
// read reply in new memory costs a page fault and a cleared page for every 4 KiB of it: more time
// than copying the reply's bytes in, and the reason a 64 MiB request was slower than a 4 MiB one.
// A buffer given back once its bytes are sent is handed to the next large take instead. The shelf
// holds at most four buffers and 160 MiB, and none that has gone unused for ten seconds, so a
// daemon that has stopped reading holds none.
//
// Thread-safety: a BufferShelf and the free functions below may be used from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace pelk::platform {

inline constexpr size_t kShelvedFrom = size_t{4} << 20;
inline constexpr size_t kShelfBuffers = 4;
inline constexpr size_t kShelfBytes = size_t{160} << 20;
inline constexpr int64_t kShelfIdleNanos = int64_t{10'000'000'000};

class BufferShelf {
 public:
  explicit BufferShelf(NanosClock clock = monotonic_nanos) : clock_(std::move(clock)) {}

  // A buffer of `n` bytes. Below kShelvedFrom it is new and zeroed; from there it may be one given
  // back earlier, holding what its last user left in it, so the caller writes every byte before
  // anything reads it.
  std::vector<uint8_t> take(size_t n);
  // Keeps `buffer`'s memory for a later take when it is large and the shelf has room (the oldest
  // give is dropped for it when the shelf is full); frees it otherwise. Answers whether it is kept.
  bool give(std::vector<uint8_t>&& buffer);
  // Frees what has gone unused for kShelfIdleNanos; answers whether anything is still kept.
  bool sweep();
  size_t kept_bytes();

 private:
  struct Kept {
    std::vector<uint8_t> buffer;
    int64_t given_at = 0;
  };
  NanosClock clock_;
  std::mutex mu_;
  std::vector<Kept> kept_;  // oldest give first
};

// The process's shelf, swept by a thread of its own while it holds anything.
std::vector<uint8_t> take_buffer(size_t n);
void give_buffer(std::vector<uint8_t>&& buffer);

}  // namespace pelk::platform
