// RoomyDir: a fresh folder on a tmpfs of its own, far larger than any floor the daemon keeps free,
// for tests that write through a real drive. The daemon judges its room by the disk its drive is
// on; in $TMPDIR a test would pass or fail with what the machine's own disk has free (a machine
// with 5 GB free refuses every save above the save floor). tmpfs takes memory only for what is
// written, so the size costs nothing. Unmounted when the object goes. Needs root; a mount that
// fails throws std::runtime_error, which fails the test that asked.
//
// Thread-safety: construct and destroy on one thread; path() may be read from any.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::testing {

inline constexpr uint64_t kRoomyBytes = uint64_t{512} << 30;

class RoomyDir {
 public:
  explicit RoomyDir(std::string_view tag = "roomy", uint64_t bytes = kRoomyBytes);
  RoomyDir(const RoomyDir&) = delete;
  RoomyDir& operator=(const RoomyDir&) = delete;

  // The tmpfs's root, which holds nothing but what the test puts there.
  const std::string& path() const { return disk_.path(); }
  std::string join(std::string_view name) const { return path() + "/" + std::string(name); }

 private:
  TempDir mount_point_parent_;
  MountedDisk disk_;
};

}  // namespace pelk::testing
