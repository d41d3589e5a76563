// The name this device's own disk is shown by: the label of the volume that holds the home
// folder, "this device" when it has none or it cannot be read.
// Thread-safety: homeVolumeName is worked out once per process (thread-safe) and never changes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pelk::desktop {

inline constexpr const char* kThisDevice = "this device";

const std::string& homeVolumeName();

// The label of the block device `device` among the links in `labels`; none without one.
std::optional<std::string> deviceLabel(dev_t device, const std::string& labels);
// The label of the block device holding `folder`, from the links in `labels` (the system's
// /dev/disk/by-label, whose names write unusual bytes as \xNN); none without one.
std::optional<std::string> volumeLabel(const std::string& folder, const std::string& labels);
// The same, "this device" without one.
std::string volumeLabelOf(const std::string& folder, const std::string& labels);

}  // namespace pelk::desktop
