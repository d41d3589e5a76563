/*
 * Reads the device in a loop, because a single read may return fewer bytes than asked for. On an
 * error the buffer may be partly filled, so its contents count only on success. An empty buffer
 * succeeds without a read, though the device is still opened.
 */
#include "daemon/core/durability/snapshot/random_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace pelk::snapshot {

IoResult<void> random(std::span<uint8_t> buffer) {
  static constexpr const char* kDevice = "/dev/urandom";
  PELK_ASSIGN(platform::Fd fd, platform::open_file(kDevice, O_RDONLY | O_CLOEXEC));
  size_t filled = 0;
  while (filled < buffer.size()) {
    ssize_t n = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Err(IoError::last(std::string("read ") + kDevice));
    // Without this case a read of 0 bytes would repeat the loop forever.
    if (n == 0)
      return Err(IoError::other(std::string("read ") + kDevice + ": it ended after " + std::to_string(filled) + " of " +
                                std::to_string(buffer.size()) + " bytes"));
    filled += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace pelk::snapshot
