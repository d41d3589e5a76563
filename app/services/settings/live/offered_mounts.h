// OfferedMounts: which lines of the mount table stand for a disk a person can keep a drive's files
// on, and which mount holds a given folder. A disk is offered wherever it is mounted, not only in
// the places a desktop mounts disks, so one mounted at /srv/data or /data is offered too; what is
// left aside is the system's own places, file systems that are no disk (memory, the kernel's own,
// images of software) and, counted as left out, network shares and disks the person cannot write
// on. A disk mounted at several places (a bind mount, a subvolume mounted twice) is offered once.
//
// Thread-safety: pure functions over the lines given; any thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volumes.h"

namespace pelk::app::views::OfferedMounts {

// What a file system type says of where the files live.
enum class Origin {
  disk,      // a block device of this computer, or one plugged into it
  network,   // a share another computer serves
  notADisk,  // memory, the kernel's own tables, a read-only software image, a stack of layers
};
Origin originOf(std::string_view fstype);

// A place the system keeps for itself (boot files, variable state, the run-time tree, software
// images): a disk mounted there is not the person's to fill, so it is neither offered nor counted.
bool systemPlace(const std::string& mountPoint);

// Mounted read-only, by the mount's own options or its file system's.
bool mountedReadOnly(const platform::MountLine& line);

// The device id of the line (its major:minor), the same for every mount of one file system.
dev_t deviceOf(const platform::MountLine& line);

struct Choice {
  // Indexes into the lines, one per disk, in the order of the lines: of the mounts of one disk the
  // one that can hold a store and shows most of it (the shortest root within the file system,
  // then the shortest mount point).
  std::vector<size_t> offered;
  // A disk in a person's place was left out: a network share, read-only, not writable by the
  // person, or refused by `refused`.
  bool excluded = false;
};

// `writable`: whether the person can write on the mount (at its mount point or in a folder of
// theirs on it). `refused`: a disk file system that cannot hold a store here (NTFS). Either may be
// empty, taken as always writable and never refused.
Choice choose(const std::vector<platform::MountLine>& lines,
              const std::function<bool(const platform::MountLine&)>& writable,
              const std::function<bool(const platform::MountLine&)>& refused);

// The line of the mount that holds `folder` (absolute, links already resolved): the one with the
// longest mount point that is the folder or a folder above it, the later of two at one place since
// it covers the earlier. None when no line holds it.
std::optional<size_t> holding(const std::string& folder, const std::vector<platform::MountLine>& lines);

}  // namespace pelk::app::views::OfferedMounts
