// The daemon's version-list reply written out, for stand-ins that answer a list the daemon could
// not be made to give (more set, a byte too many).
// Thread-safety: pure functions.
#pragma once

#include <vector>

#include "app/spine/daemon/file_records.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::app::views::testing {

inline Bytes versionListReply(uint64_t window, bool more, const std::vector<FileVersion>& versions) {
  Bytes out;
  wire::put_u64(out, window);
  wire::put_u8(out, more ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(versions.size()));
  for (const FileVersion& v : versions) {
    wire::put_u64(out, v.id);
    wire::put_u64(out, v.size);
    wire::put_u64(out, v.written);
    wire::put_u64(out, v.displaced);
    wire::put_u64(out, v.expires);
    wire::put_u8(out, v.flags);
    wire::put_text(out, v.actor);
  }
  return out;
}

inline Bytes restoredReply(uint64_t id, std::string_view path) {
  Bytes out;
  wire::put_u64(out, id);
  wire::put_text(out, path);
  return out;
}

}  // namespace pelk::app::views::testing
