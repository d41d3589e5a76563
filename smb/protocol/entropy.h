// Random bytes for the wire (the negotiate salt, challenges), from the kernel's generator.
// Thread-safe.
#pragma once

#include <cstdint>
#include <span>

namespace pelk::smb {

// Fills the buffer, asking the kernel for at most 256 bytes at a time. A failure of the generator
// stops the process with a message naming it: the buffer is never handed back predictable.
void fill_random(std::span<uint8_t> buffer);

}  // namespace pelk::smb
