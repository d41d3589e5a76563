// The actor trailer that ends the body of a daemon request deleting or moving an item for a
// person (integers big-endian): u8 flags (bit 0: a base is given, bit 1: the item is open on this
// share), u64 base item, u64 base version (zeros without a base), u16 label length, the conflict
// label, u64 caller value. The daemon reads it only when bytes follow the request's own fields.
//
// Thread-safety: no shared state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "smb/adapter/link/seen.h"
#include "smb/adapter/scratch/conflict_label.h"
#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

inline constexpr uint8_t kTrailerHasBase = 0x1;
inline constexpr uint8_t kTrailerOpenHere = 0x2;

// Appends the trailer to body. A label over 65,535 bytes is NameInvalid, the body left as it was,
// and the request is not to be sent. `label` makes the conflict label (tests give their own).
SmbResult<void> actor_trailer(
    std::vector<uint8_t>& body, std::optional<SeenVersion> base, uint64_t caller_value, bool open_here,
    const std::function<std::string()>& label = [] { return conflict_label(); });

}  // namespace pelk::smb::adapter
