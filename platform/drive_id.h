// The drive id test every program shares: a drive id is exactly 26 characters of lower-case
// Crockford base-32 (digits and lower-case letters without i, l, o and u). The daemon mints ids of
// this form; the application refuses any other text before it becomes a path or an argument.
//
// Thread-safety: constants and a pure function.
#pragma once

#include <cstddef>
#include <string_view>

namespace pelk::platform {

inline constexpr std::string_view kDriveIdAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
inline constexpr size_t kDriveIdLength = 26;

// True for exactly 26 characters of kDriveIdAlphabet.
bool valid_drive_id(std::string_view id);

}  // namespace pelk::platform
