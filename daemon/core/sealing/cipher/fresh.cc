/*
 * Fills a buffer from getrandom, looping because a call may give fewer bytes than asked.
 */
#include "daemon/core/sealing/cipher/fresh.h"

#include <sys/random.h>

#include <cerrno>

namespace pelk::cipher {

IoResult<void> fresh_bytes(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err(IoError::last("reading random bytes"));
    }
    // Retrying after zero bytes could loop forever, as done would not advance.
    if (n == 0) return Err(IoError{EIO, "reading random bytes: the kernel's generator gave nothing"});
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace pelk::cipher
