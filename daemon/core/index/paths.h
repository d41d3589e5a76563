// Drive paths and lookups by name on a connection, so they also run inside a caller's transaction.
// A drive path is "/" followed by the names from the root down, joined by "/"; the root is "/".
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// The components of a drive path given by a caller, or BadPath with the first rule it breaks.
IndexResult<std::vector<std::string>> components(std::string_view drive_path);

// Whether a name given for an entry is one path component: not empty, at most 255 bytes, no "/" or
// NUL byte, and neither "." nor "..".
bool is_one_component(std::string_view name);

// The drive path of an id, live or displaced; none when a row on the way up is missing. A chain of
// more than 1024 names fails with BadPath ("id {}", "parent chain is a cycle").
IndexResult<std::optional<std::string>> path_of_id(sql::Conn& conn, int64_t id);

struct Child {
  int64_t id = 0;
  bool dir = false;
};
// The live child of a folder whose folded name key equals that of `name`.
IndexResult<std::optional<Child>> child(sql::Conn& conn, int64_t folder, std::string_view name);

}  // namespace pelk::index
