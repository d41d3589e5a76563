/*
 * Serves a byte range of a file through pread, clamping each request to the range and moving its
 * own position by what was really read.
 */
#include "daemon/core/sealing/chunk/reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace pelk::chunk {

IoResult<size_t> At::read(std::span<uint8_t> buffer) {
  if (pos >= end || buffer.empty()) return size_t{0};
  size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - pos));
  ssize_t n;
  // A signal can interrupt the call before any byte is read; that is retried, not reported as an
  // error.
  do {
    n = ::pread(file, buffer.data(), want, static_cast<off_t>(pos));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Err(IoError::last("read at offset " + std::to_string(pos)));
  pos += static_cast<uint64_t>(n);
  return static_cast<size_t>(n);
}

}  // namespace pelk::chunk
