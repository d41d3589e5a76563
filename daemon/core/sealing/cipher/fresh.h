// Fresh random bytes from the kernel for nonces and secrets, with a failure answered as an error
// rather than a stop, so a caller can refuse to seal instead of sealing with fewer random bytes.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include "platform/io_error.h"

namespace pelk::cipher {

// Fills every byte (getrandom, retried after an interruption) or answers the failure.
IoResult<void> fresh_bytes(std::span<uint8_t> out);

}  // namespace pelk::cipher
