// Folder-listing patterns as SMB clients send them: "?" stands for any one character, "*" for any
// run of characters (none included), and every other character for itself or for a character
// whose lower-case form is the same ("*.TXT" keeps "a.txt"). Characters are Unicode scalar values,
// so "?" takes "é" whole. A pattern without either wildcard names one exact entry.
//
// Thread-safety: plain functions.
#pragma once

#include <optional>
#include <string_view>

namespace pelk::smb::adapter {

// No pattern matches every name.
bool name_matches(std::string_view name, std::optional<std::string_view> pattern);
// Whether the pattern holds neither "*" nor "?".
bool is_exact_name(std::string_view pattern);

}  // namespace pelk::smb::adapter
