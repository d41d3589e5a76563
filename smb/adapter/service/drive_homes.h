// Where drive roots live on this device, and which drive ids are found there: how a claim of a
// drive that has left the device is told apart from one whose disk is only absent for now.
//
// Homes, in order: the drive root named by PELKOS_ROOT, the drives folder named by
// PELKOS_DRIVES_DIR (each from the environment when it is set and UTF-8, even empty, else from the
// first line of the container's `config` that sets it; a relative value is taken from "/"), then
// "drives" in the support folder. A home holds an "id" file when it is itself a drive root, or
// drive roots one level down, each with its "id".
//
// Thread-safety: no shared state. Neither function fails: unreadable files and folders add nothing.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace pelk::smb::adapter {

// An environment variable's value, or null when it is unset.
using EnvironmentLookup = std::function<const char*(const char*)>;
// The process's own environment.
const char* process_environment(const char* name);

std::vector<std::string> drive_homes(const platform::Places& places,
                                     const EnvironmentLookup& environment = process_environment);

// The ids found under the homes, or none when no id at all is found (the disks may be absent).
std::optional<std::set<std::string>> ids_on_disk(const std::vector<std::string>& homes);

}  // namespace pelk::smb::adapter
