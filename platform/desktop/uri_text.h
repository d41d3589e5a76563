// Percent-encoding as URIs write it: every byte but the unreserved characters (letters, digits,
// "-", ".", "_", "~") and the ones a caller keeps (such as "/" in a path) as %XX, upper-case hex.
// Decoding refuses a malformed escape and an escaped NUL, which no path or name may hold.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::desktop {

std::string percentEncoded(std::string_view text, std::string_view also_keep = {});
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace pelk::desktop
