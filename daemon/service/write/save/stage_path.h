// Where staged files may lie: the drive's stage roots, the check of a staged path against them,
// and opening the checked file so that what is opened is what was checked.
//
// Thread-safety: no state; stage_roots creates folders and logs, the others only read and log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace pelk::service {

struct StageRootPlaces {
  std::string support_dir;                // none is tried when empty
  std::optional<std::string> stage_dirs;  // PELKOS_STAGE_DIRS, a colon-separated search path
  std::optional<std::string> home;        // HOME; "/" when unset
};

// The drive's stage roots, canonical, in order: the support folder's `stage`, the drive root's
// `stage`, each PELKOS_STAGE_DIRS entry (each created with its parents), then the file-provider
// folder under home (not created). A candidate that does not canonicalise is dropped and logged.
std::vector<std::string> stage_roots(const std::string& drive_root, const StageRootPlaces& places);

// The canonical path of an acceptable staged file, or the refusal text "refused staged path
// {path}: {reason}" (the REFUSED line is logged). A path holding a NUL byte is refused before any
// file call.
Result<std::string, std::string> staged_path(const std::vector<std::string>& roots, const std::string& path);

// Opens a path staged_path accepted, read-only, without following a link in its last component,
// and checks that the open file is a regular file whose own path still lies under a root: a parent
// folder swapped for a link after the check cannot bring in a file from outside. `given` is the
// path the caller was handed, for the refusal text. An open failure answers the I/O error's text.
Result<platform::Fd, std::string> open_staged(const std::vector<std::string>& roots, const std::string& given,
                                              const std::string& canonical);

// Whether `path` equals or lies under `root`, component-wise.
bool lies_under(const std::string& path, const std::string& root);

}  // namespace pelk::service
