// Mounted volumes, read from /proc/self/mountinfo and statvfs. The reading goes through a probe
// so tests can replay recorded mount lines and capacities for file systems this kernel lacks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace pelk::platform {

enum class FsKind {
  journaled_native,  // ext4, xfs, btrfs, tmpfs
  hfs_plus,
  exfat,
  msdos,  // vfat
  ntfs,
  other,
};

// The name the rest of the system shows for a kind ("apfs", "hfs", "exfat", "msdos", "ntfs", or
// the file system's own type for other kinds).
std::string kind_name(FsKind kind, std::string_view fstype);
FsKind kind_of(std::string_view fstype);
bool is_network_type(std::string_view fstype);

// One line of mountinfo, decoded (octal escapes such as \040 become the bytes they stand for).
struct MountLine {
  uint64_t mount_id = 0;
  uint32_t major = 0;
  uint32_t minor = 0;
  std::string root;
  std::string mount_point;
  std::string options;  // per-mount options ("rw,relatime")
  std::string fstype;
  std::string source;
  std::string super_options;
};
std::vector<MountLine> parse_mountinfo(std::string_view text);
std::string decode_mount_escapes(std::string_view s);
// Whether `name` is one of the comma-separated mount options.
bool mount_option_set(std::string_view options, std::string_view name);

struct Capacity {
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;       // available to us (f_bavail)
  bool read_only = false;        // ST_RDONLY
};

struct Volume {
  std::string mount_point;
  std::string source;
  std::string fstype;
  FsKind kind = FsKind::other;
  dev_t device = 0;        // st_dev of the mount point: the volume's id
  bool local = false;      // a block-device source and not a network file system
  bool read_only = false;
  bool boot = false;       // mounted at "/"
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
  uint64_t purgeable_bytes = 0;  // always 0 here
};

// Where volume facts come from. The default reads the live system.
struct VolumeProbe {
  std::function<IoResult<std::string>()> mountinfo;
  std::function<IoResult<Capacity>(const std::string&)> capacity;
  std::function<IoResult<dev_t>(const std::string&)> device;
  static VolumeProbe live();
};

// Every mounted volume, in mount order; a mount point whose capacity cannot be read is skipped.
IoResult<std::vector<Volume>> mounted_volumes(const VolumeProbe& probe = VolumeProbe::live());
// The volume that holds path: the mount with the longest mount point that is a prefix of it.
IoResult<Volume> volume_of(const std::string& path, const VolumeProbe& probe = VolumeProbe::live());

}  // namespace pelk::platform
