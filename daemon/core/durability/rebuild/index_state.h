// Whether a drive's index needs rebuilding: the verdict of trying to open its "index.sqlite".
//
// Thread-safety: free functions; opening and closing the index takes and gives back its locks.
#pragma once

#include <optional>
#include <string>

#include "daemon/core/index/error.h"

namespace pelk::rebuild {

struct IndexState {
  enum class Kind {
    Opens,        // it exists and opens (the handle was dropped again at once)
    Missing,      // its metadata cannot be read: there is none, or it cannot be examined
    InUse,        // another process holds its locks
    NewerSchema,  // written by a newer build; never touched
    Unreadable,   // any other failure to open
  };
  Kind kind = Kind::Missing;
  std::optional<index::IndexError> newer;  // for NewerSchema
  std::string reason;                      // for Unreadable: the open's display text
};

IndexState openable(const std::string& index_path);

// True when the drive root's index is missing or will not open, so a rebuild would run; false when
// it opens, is in use or is a newer build's.
bool needed(const std::string& root);

}  // namespace pelk::rebuild
