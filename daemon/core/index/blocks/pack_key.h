// Pack object keys of a layout-2 drive: [prefix/]kind/segment/p/name, where kind "w" is this Mac's
// workspace copy and "c" the committed name every location and manifest points at.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::outbox {

struct PackParts {
  std::optional<std::string> prefix;  // absent, or possibly empty, or itself holding "/"
  std::string kind;
  std::string segment;
  std::string name;  // 64 lowercase hex digits
};

// Splits a pack key from the end; none unless the name is 64 of 0-9a-f, the part before it is
// "p", the segment is not empty and a kind part exists.
std::optional<PackParts> pack_parts(std::string_view key);

// For a workspace key ("w"), the same key with the committed marker "c"; nothing otherwise.
std::optional<std::string> committed_pack_key(std::string_view key);

// For a committed key ("c"), the same key with the workspace marker "w"; nothing otherwise.
std::optional<std::string> workspace_pack_key(std::string_view key);

}  // namespace pelk::outbox
