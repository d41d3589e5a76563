// The recipient name of a device's sealing key, as drive-key stanzas, pins and approval codes
// name it: "mac-" followed by the first 16 lowercase hexadecimal digits of the SHA-256 of the raw
// public key.
// Thread-safety: pure.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace pelk::app::account {

// Each digest byte as two lowercase hexadecimal digits, in order.
std::array<std::string, 32> hexDigits(const std::array<uint8_t, 32>& digest);

std::string recipientID(std::span<const uint8_t> public_raw);

}  // namespace pelk::app::account
