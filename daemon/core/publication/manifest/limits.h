// The largest file version a drive publishes: a sealed committed row of at most 768 MiB naming at
// most 131,072 packs, which is what a 2 TiB file needs. Anything larger stays on this Mac.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::manifest {

// Nothing when a row of this sealed length and pack count may be published (the limits themselves
// included); otherwise the sentence that says why not.
std::optional<std::string> too_large(uint64_t sealed_len, uint64_t packs);

}  // namespace pelk::manifest
