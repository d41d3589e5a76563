// What the kernel says of the calling thread's scheduling: its nice value and its I/O class, for
// tests of code that moves a thread to the background.
#pragma once

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace pelk::testing {

inline constexpr int kIoClassIdle = 3;

struct ThreadPriority {
  int nice = 0;
  int io_class = -1;  // -1 when it could not be read
};

inline ThreadPriority priority_of_this_thread() {
  constexpr int kIoprioWhoProcess = 1;
  constexpr int kIoprioClassShift = 13;
  errno = 0;
  ThreadPriority p;
  p.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  const long io = ::syscall(SYS_ioprio_get, kIoprioWhoProcess, static_cast<int>(::gettid()));
  if (io >= 0) p.io_class = static_cast<int>(io >> kIoprioClassShift);
  return p;
}

}  // namespace pelk::testing
