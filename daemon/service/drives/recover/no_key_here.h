// The refusal of a key that opens no drive waiting here: status 0xF7, app-compat, and a text the
// app recognises by its code.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/service/serve/wire/reply.h"

namespace pelk::service::recover {

inline constexpr uint8_t kNoKeyHere = 0xF7;

// "E134: this key opens no drive here ({context})".
wire::Refusal no_key_here(const std::string& context);

}  // namespace pelk::service::recover
