// Reading Base64 texts as the stand-in receives them: the URL-safe alphabet without padding
// (inline manifests) and the standard alphabet with its padding (device keys, signatures).
// Thread-safety: pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pelk::standin {

// Nothing for a character outside the alphabet, padding, or a length no encoding has.
std::optional<std::vector<uint8_t>> base64url_decode(std::string_view text);
// RFC 4648 with "=" padding to a multiple of four; nothing for anything else.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace pelk::standin
