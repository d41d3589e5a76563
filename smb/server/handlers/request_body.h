// The body of a request as a handler receives it (the whole request, 64-byte header first): what
// follows the header, empty when nothing does, so a short request fails its body's parse.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/header.h"

namespace pelk::smb {

inline std::span<const uint8_t> request_body(std::span<const uint8_t> request) {
  return request.size() > kHeaderSize ? request.subspan(kHeaderSize) : std::span<const uint8_t>{};
}

}  // namespace pelk::smb
