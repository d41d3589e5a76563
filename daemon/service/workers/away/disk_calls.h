// The calls through which the storage-disk watch touches disks, the clock it reads and the bounds
// it waits for, gathered so that a test can stand in a disk that hangs, a clock it moves by hand and
// bounds it sets. The daemon uses the defaults.
//
// Thread-safety: set before any watch work runs (tests set it between cases); read without a lock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/stores/stores.h"
#include "daemon/core/stores/volume/mount.h"
#include "platform/clock.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/io_error.h"

namespace pelk::service::away {

inline constexpr std::chrono::seconds kCheckBound{10};
inline constexpr std::chrono::seconds kSwapBound{20};

// The bounds a test sets are only how long the watch waits; its lines name the daemon's bounds.
struct DiskCalls {
  platform::NanosClock now = platform::monotonic_nanos;
  std::chrono::nanoseconds check_bound = kCheckBound;
  std::chrono::nanoseconds swap_bound = kSwapBound;
  std::function<IoResult<void>(const stores::Stores&)> still_attached = [](const stores::Stores& s) {
    return s.still_attached();
  };
  // A test's word that the check of these stores is one it keeps hung: the watch stops waiting for
  // it at once, as it would at the bound. Unset in the daemon.
  std::function<bool(const stores::Stores&)> check_held;
  std::function<IoResult<std::vector<stores::volume::Mount>>()> mounts = [] { return stores::volume::Mount::all(); };
  std::function<IoResult<stores::Stores>(const std::string&, const cipher::Key&, const std::vector<stores::volume::Mount>&)>
      open = [](const std::string& root, const cipher::Key& key, const std::vector<stores::volume::Mount>& mounts) {
        return stores::Stores::open_existing_with(root, key, mounts);
      };
};

DiskCalls& disk_calls();

// Whole seconds between two readings of the clock.
inline int64_t whole_seconds(int64_t from, int64_t to) { return (to - from) / 1000000000; }

// What a log line says of an I/O error: the system's word for its errno, else its text.
std::string kind_of(const IoError& error);

}  // namespace pelk::service::away
