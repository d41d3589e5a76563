// Joining the responses of one frame into its reply: each but the last padded to 8 bytes and
// pointed at the next by NextCommand. A signed response is signed again afterwards when that
// changed it, because its NextCommand and its padding are part of what its signature covers (a
// client checks a compound response over its padded bytes, as it signs its own compound requests).
// The last response keeps NextCommand 0 and gets no padding, so a signature made for it as it was
// built still holds and is not computed twice. The reply keeps every payload in its own buffer: it
// is a WireMessage of the responses' pieces.
//
// Thread-safety: a pure function; `resign` is called on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "smb/server/handlers/response_bytes.h"
#include "smb/server/runtime/wire_message.h"

namespace pelk::smb {

// Signs response `index` in place: the message is `head` (which holds its header), then `payload`,
// then `padding`.
using Resign = std::function<void(size_t index, std::span<uint8_t> head, std::span<const uint8_t> payload,
                                  std::span<const uint8_t> padding)>;

// The reply of one frame; `resign` is called once for every response whose Flags carry SIGNED and
// whose signature no longer matches its bytes.
WireMessage stitch_responses(std::vector<ResponseParts> responses, const Resign& resign);

}  // namespace pelk::smb
