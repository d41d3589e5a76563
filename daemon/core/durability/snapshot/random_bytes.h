// Random bytes from /dev/urandom, for the ids that name snapshot bodies.
#pragma once

#include <cstdint>
#include <span>

#include "platform/io_error.h"

namespace pelk::snapshot {

// Fills the whole buffer, retrying interrupted reads; fails with the error of opening or reading the
// device, or when it ends before the buffer is full.
IoResult<void> random(std::span<uint8_t> buffer);

}  // namespace pelk::snapshot
