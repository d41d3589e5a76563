// The address the core keys an item by, from the URI the file manager hands for it, and back:
// "file:///a/b%20c" is the path "/a/b c"; "smb://127.0.0.1:14459/Share/a%20b" keeps its scheme,
// host and port and has its path parts decoded, "smb://127.0.0.1:14459/Share/a b". A trailing "/" is
// dropped, so a folder has one address whichever way it was written.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::finder {

// None for any other scheme, a file URI naming a host other than this one ("" or "localhost"), a
// malformed escape, and an escaped "/" (which would make one name two) or NUL.
std::optional<std::string> addressOfUri(std::string_view uri);
// The URI of an address, each path part encoded again.
std::string uriOfAddress(std::string_view address);

}  // namespace pelk::finder
