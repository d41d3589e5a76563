// MountedDisk: a real file system mounted for a test, either a tmpfs of a given size or an ext4 or
// btrfs image on a loop device, under a folder whose last component is the disk's name. It is unmounted
// (and its loop device detached) when the object goes, also when the test failed part way.
// Needs root. Construction failures throw std::runtime_error, which fails the test that asked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::testing {

class MountedDisk {
 public:
  enum class Kind { tmpfs, ext4, btrfs };

  // Mounts a fresh file system of `bytes` at {parent}/{name}; an image disk's file system carries
  // `label` when one is given, as a disk a person named does (a tmpfs takes none).
  static MountedDisk make(Kind kind, const std::string& parent, std::string_view name, uint64_t bytes,
                          bool read_only = false, std::string_view label = {});
  MountedDisk(MountedDisk&& o) noexcept;
  MountedDisk& operator=(MountedDisk&&) = delete;
  MountedDisk(const MountedDisk&) = delete;
  ~MountedDisk();

  const std::string& path() const { return mount_point_; }
  // Remounts in place, read-only or writable again.
  void remount(bool read_only);
  // Unmounts and detaches now; the folder stays. Safe to call twice.
  void unmount();
  // An image disk pulled out: unmounted and detached now, its image kept so plug_in can mount it
  // again at the same place with its files as they were.
  void unplug();
  void plug_in();
  bool mounted() const { return mounted_; }
  // Caps writes to an image disk's loop device at `bytes_per_second` (0: no cap), so a test can cut
  // into work that writes to the disk while it is under way. The cap is held on the block-I/O
  // cgroup of this process (a child inherits it) and follows the disk through plug_in; it is taken
  // off before the loop device is detached, as the device number is reused by the next image.
  void throttle_writes(uint64_t bytes_per_second);

 private:
  MountedDisk() = default;
  std::string mount_point_;
  std::string image_;
  std::string loop_device_;
  std::string type_;  // the image's file-system type
  bool mounted_ = false;
  uint64_t write_cap_ = 0;
  void apply_write_cap(uint64_t bytes_per_second);
};

}  // namespace pelk::testing
