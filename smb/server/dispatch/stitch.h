// Joining the responses of one frame into its reply: each but the last padded to 8 bytes and
// pointed at the next by NextCommand. A signed response is signed again afterwards, because its
// NextCommand and its padding are part of what its signature covers (a client checks a compound
// response over its padded bytes, as it signs its own compound requests).
//
// Thread-safety: a pure function; `resign` is called on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace pelk::smb {

// Signs response `index` in place (its bytes up to the next response) with its session's key.
using Resign = std::function<void(size_t index, std::span<uint8_t> response)>;

// The reply of one frame; `resign` is called once for every response whose Flags carry SIGNED.
std::vector<uint8_t> stitch_responses(const std::vector<std::vector<uint8_t>>& responses, const Resign& resign);

}  // namespace pelk::smb
