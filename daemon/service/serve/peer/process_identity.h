// What a local peer is: its process (id and start time, so a reused id is a different process)
// and the executable it runs (device, inode, size and change time, so a replaced or rewritten
// program is a different one). Read through one handle on /proc/PID, with the start time read
// before and after, so a process that ends and whose id is taken again mid-check is never trusted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace pelk::peer {

struct ProcessIdentity {
  int32_t pid = -1;
  uint64_t start_time = 0;  // clock ticks after boot, field 22 of /proc/PID/stat
  uint64_t exe_device = 0;
  uint64_t exe_inode = 0;
  uint64_t exe_size = 0;
  int64_t exe_changed_ns = 0;
  bool operator==(const ProcessIdentity&) const = default;
};

struct ObservedProcess {
  ProcessIdentity identity;
  std::string exe_path;
  int exe_fd = -1;  // open on the executable; the caller closes it
};

// Observes process pid through proc_root (normally "/proc").
Result<ObservedProcess, std::string> observe_process(int32_t pid, const std::string& proc_root = "/proc");

// The SHA-256 of everything readable from fd, read from its start.
Result<std::array<uint8_t, 32>, std::string> digest_of(int fd);

}  // namespace pelk::peer
