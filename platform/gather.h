// Gather lists written in pieces: what a short gather write leaves of the list.
//
// Thread-safety: plain functions over the caller's list.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace pelk::platform {

// Moves `pieces` and `count` past the first `sent` bytes of the list, so that the next write sends
// what is left: whole pieces written are dropped, a piece written in part starts where it stopped.
inline void skip_written(iovec*& pieces, size_t& count, size_t sent) {
  while (count > 0 && sent >= pieces->iov_len) {
    sent -= pieces->iov_len;
    ++pieces;
    --count;
  }
  if (count > 0) {
    pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + sent;
    pieces->iov_len -= sent;
  }
}

}  // namespace pelk::platform
