// HungOpens: while it lives, every open of one file by anyone else waits, as a read of a storage
// disk that stopped answering does. It holds a write lease on the file and lets the kernel's notice
// of each open go unanswered; dropping it gives the lease back and the waiting opens go on. The
// kernel breaks an unanswered lease by itself after /proc/sys/fs/lease-break-time (45 s unless
// changed), so a test must be done with its hang well before that.
//
// Thread-safety: one object per file; construct and drop it on one thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace pelk::testing {

class HungOpens {
 public:
  // Nullptr with why filled when the lease cannot be had (the file open elsewhere, no right to it).
  static std::unique_ptr<HungOpens> of(const std::string& path, std::string* why) {
    // The notice of a conflicting open is a signal whose default action ends the process.
    ::signal(SIGIO, SIG_IGN);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
      *why = path + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return nullptr;
    }
    return std::unique_ptr<HungOpens>(new HungOpens(fd));
  }
  ~HungOpens() {
    (void)::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::close(fd_);
  }
  HungOpens(const HungOpens&) = delete;
  HungOpens& operator=(const HungOpens&) = delete;

 private:
  explicit HungOpens(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace pelk::testing
