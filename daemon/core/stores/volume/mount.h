// Mount: one mounted volume as the block stores see it, read from the kernel's mount table and
// statvfs. The volume's id is the st_dev of its mount point; a path lies on the volume when its own
// st_dev is that id.
//
// Thread-safety: plain values; the functions keep no state.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/volumes.h"

namespace pelk::stores::volume {

struct Mount {
  std::string path;     // the mount point
  std::string fs_type;  // "apfs" for the native journaled kind, "hfs", "exfat", "msdos", "ntfs", else the type
  dev_t fsid = 0;
  uint64_t total = 0;
  uint64_t avail = 0;
  bool read_only = false;
  bool local = false;

  // The mount holding path.
  static IoResult<Mount> of(const std::string& path);
  // The mount whose mount point path is (trailing slashes and "." steps allowed). A folder that is
  // only a place on another volume is a not-found error "no disk is mounted there": a disk taken
  // away leaves its mount point behind as a plain folder on the volume below it, and what is written
  // there lands on that volume.
  static IoResult<Mount> at(const std::string& path);
  // Every mounted volume, in mount order.
  static IoResult<std::vector<Mount>> all();
  static IoResult<std::vector<Mount>> all(const platform::VolumeProbe& probe);
  static Mount from(const platform::Volume& v);

  // The last component of the mount point; the root volume is "this Mac's disk".
  std::string name() const;

  // Nothing when path lies on the volume with that id; else a not-found error "that disk is no
  // longer mounted there; what is at its path now is another volume", or the error of reading the
  // path's metadata.
  static IoResult<void> holds(dev_t fsid, const std::string& path);
};

}  // namespace pelk::stores::volume
