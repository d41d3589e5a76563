// Which drive a provider domain presents, and the socket its client reaches: a domain of a drive is
// "com.omberlux.pelkos.drive." and the drive's 26-character id; the socket is "drive-", the id's
// last eight characters and ".sock" in the application-group container, reached with 30-second
// limits on every send and receive.
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::provider {

inline constexpr double kProviderClientSeconds = 30;

// The drive id of a domain identifier: exactly 26 characters after the prefix, each one of
// "0123456789abcdefghjkmnpqrstvwxyz", compared case-sensitively byte for byte (so a letter with a
// combining mark, an upper-case letter or any non-ASCII byte is no member); none otherwise.
std::optional<std::string> driveIDFromDomain(std::string_view domain);

// The container joined with the drive's socket name.
std::string driveSocketPath(const std::string& container, std::string_view driveID);

}  // namespace pelk::provider
