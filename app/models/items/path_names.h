// The path rules the main window uses for names and file paths: a name's extension, a path
// standardized lexically, and path equality on NFC text.
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace pelk::app::views {

// The text after the last "." of the last component; empty when there is none, when the dot ends
// the name, and for a name that only starts with one (".hidden").
std::string pathExtension(std::string_view path);
// The last component without ".", the extension; the component itself when it has no extension.
std::string nameWithoutExtension(std::string_view path);

// An absolute path with "." and ".." resolved lexically (".." at the root stays there), repeated
// slashes joined and any trailing slash dropped; links are not followed.
std::string standardizedPath(std::string_view path);

// The text two paths are compared by: the path in NFC, so canonically equal texts agree; letter
// case counts.
std::string pathKey(std::string_view path);

// Whether the path equals folder or lies under it, both compared as pathKey texts.
bool isWithin(std::string_view path, std::string_view folder);

}  // namespace pelk::app::views
