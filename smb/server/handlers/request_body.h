// The body of a request as a handler is given it: every byte after the 64-byte header (empty when
// there is none), for the body parsers.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/header.h"

namespace pelk::smb {

inline std::span<const uint8_t> request_body(std::span<const uint8_t> request) {
  return request.size() > kHeaderSize ? request.subspan(kHeaderSize) : std::span<const uint8_t>{};
}

}  // namespace pelk::smb
