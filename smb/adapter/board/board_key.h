// BoardKey: what one row of the activity board is filed under, and the order the rows are listed
// in: by share (byte order), then file id (numeric), then kept path (the empty path of a landing's
// row first; kept paths compared component by component, so "/k/a/z" comes before "/k/a.b/c" and
// "/k//a" is the same path as "/k/a").
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::smb::adapter {

struct BoardKey {
  std::string share;      // the share serving the file's drive; empty for the shared stage
  uint64_t file = 0;
  std::string kept_path;  // empty for a landing's row
};

// Paths component by component: a leading "/" before a "." that starts the path, before "..",
// before any named component; named components in byte order; a path that is a prefix of another
// comes first. Repeated slashes, a trailing slash and "." after the start count for nothing.
std::strong_ordering compare_paths(std::string_view a, std::string_view b);

struct BoardKeyOrder {
  bool operator()(const BoardKey& a, const BoardKey& b) const;
};

}  // namespace pelk::smb::adapter
