/*
 * Makes the parent folder first, since the tmpfs is mounted inside it.
 */
#include "testing/roomy_dir.h"

namespace pelk::testing {

RoomyDir::RoomyDir(std::string_view tag, uint64_t bytes)
    : mount_point_parent_(tag), disk_(MountedDisk::make(MountedDisk::Kind::tmpfs, mount_point_parent_.path(), "room", bytes)) {}

}  // namespace pelk::testing
