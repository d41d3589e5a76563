// Drive discovery: which drive roots this daemon serves, looked at afresh at every opening attempt.
// A single root ("--root", else PELKOS_ROOT) comes first, then the folders of the drives folder
// that hold a `key` or `key.envelope` file, sorted by path; with neither, the development root
// ".pelkos-dev" in the working directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "daemon/service/serve/startup/start_error.h"
#include "platform/result.h"

namespace pelk::service {

struct FoundDrive {
  std::string name;
  std::string root;
};

struct DiscoveryInput {
  std::string base;  // the working directory; relative roots are joined to it
  std::optional<std::string> root;  // the single root's path
  std::string root_source;          // "--root" or "PELKOS_ROOT"
  std::optional<std::string> drives_dir;
};

// The drives in serving order. A drives folder that cannot be listed is an ordinary error (it is
// retried); no drive at all without a drives folder is the permanent "no drives" error.
Result<std::vector<FoundDrive>, StartError> discover_drives(const DiscoveryInput& input);

inline constexpr const char* kNoDrivesText =
    "no drives: set PELKOS_ROOT, or put a drive folder (one holding a `key` or `key.envelope` file) under "
    "PELKOS_DRIVES_DIR";

}  // namespace pelk::service
