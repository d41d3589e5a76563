// Whether a block device is one of this computer's own disks: its disk says it is not removable
// and it does not hang from a USB bus, as the kernel's device tree tells.
// Thread-safety: reads files only; safe from any thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pelk::desktop {

// `sys` is the root of the kernel's device tree ("/sys"; tests give their own). The device's
// entry is dev/block/MAJOR:MINOR; a partition asks its disk (the folder above it) whether it is
// removable. None when the tree has no entry for the device or no flag to read.
std::optional<bool> isInternalDisk(dev_t device, const std::string& sys = "/sys");

}  // namespace pelk::desktop
