// Names retention treats as noise rather than work: the timed autosave copies video editors write
// and the files of applications' disk caches. Pure tests on the bytes of drive paths; they compare
// case-sensitively and never touch the index.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::retain {

// Whether a folder on the path (not the item itself) is an editor's autosave folder or library
// bundle, spelled exactly.
bool is_autosave_path(std::string_view path);

// The key that groups the successive autosaves of one project in one folder: the folder path, the
// folder name, the project's prefix and the tail after the time stamp, joined by NULs. None when
// the path is not an autosave file the editors name that way.
std::optional<std::string> autosave_rotation(std::string_view path);
bool is_rotation(std::string_view path);

// Whether the path lies inside an application's "Disk Cache - *.noindex" folder and is not a
// project document kept there.
bool is_app_cache_path(std::string_view path);

}  // namespace pelk::retain
