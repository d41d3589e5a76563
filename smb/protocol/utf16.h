// UTF-16LE as SMB2 carries names, and its conversions to and from UTF-8 text.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::smb {

// The 16-bit units of UTF-16LE bytes; none when the byte count is odd.
std::optional<std::vector<uint16_t>> utf16le_to_units(std::span<const uint8_t> bytes);
// The units as UTF-8; none when one of them is an unpaired surrogate.
std::optional<std::string> units_to_utf8_strict(std::span<const uint16_t> units);
// Text decoded leniently: every unpaired surrogate becomes U+FFFD; an odd byte count gives "".
std::string utf16le_to_string(std::span<const uint8_t> bytes);
// The UTF-16LE bytes of UTF-8 text (ill-formed bytes as U+FFFD), no terminator.
std::vector<uint8_t> utf16le(std::string_view text);

}  // namespace pelk::smb
