// The daemon's own write probes: files it writes to test that a drive takes writes, and deletes
// again. Such a file is destroyed when deleted instead of being kept in the trash; a folder is
// never a probe, whatever its name.
#pragma once

#include <string_view>

namespace pelk::tree {

// ".install-check" exactly, or a name that begins with ".eject-probe-".
bool is_probe_name(std::string_view name);

}  // namespace pelk::tree
