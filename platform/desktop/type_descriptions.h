// The desktop's registry of file types (shared-mime-info, through QMimeDatabase): the description
// of the type a file-name extension names, in the registry's own words.
//
// Thread-safety: callable from any thread; the registry's data is shared and read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::desktop {

// The comment of the type the registry matches for a name with this extension (as written); none
// when the registry knows no such type (it answers only its default type) or the type has no
// comment.
std::optional<std::string> typeDescription(std::string_view extension);

}  // namespace pelk::desktop
