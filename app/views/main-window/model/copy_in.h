// Copy-in of dropped files: the plan that decides, before anything is copied, where each source
// goes (a free name in the destination folder, a numbered one beside a different item of that
// name, or nowhere, with a note saying why), and the copy of one source through a hidden temporary
// beside its destination, so the destination's name appears only once the copy is whole.
//
// Thread-safety: planCopyIn, copyIn and isSameFile block on the file system; run them off the GUI
// thread, one plan per drop, its copies one after another.
#pragma once

#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace pelk::app::views {

struct CopyInPlan {
  std::vector<std::pair<std::string, std::string>> copies;  // (standardized source, destination)
  std::vector<std::string> notes;                            // one sentence per source left out or renamed
  bool operator==(const CopyInPlan&) const = default;
};

struct CopyInTarget {
  std::string destination;  // the folder copied into
  std::string driveRoot;    // the drive's mount point, used as it is
  std::string folderName;   // the folder's display name
  std::string driveName;
};

struct CopyInTests {
  std::function<bool(const std::string& path)> exists;
  std::function<bool(const std::string& a, const std::string& b)> sameFile;
  // The path with its links resolved, or the path itself when it cannot be resolved.
  std::function<std::string(const std::string& path)> resolved;
  // The file system's own answers.
  static CopyInTests live();
};

// Sources on the drive are never copied (one already in the destination silently; one elsewhere
// with the "is already on" note); a source that holds the destination is refused, so no folder is
// copied into its own subtree; a name taken by the same item is left as it is, one taken by a
// different item (or planned already in this drop) gets the first free "base N.ext".
CopyInPlan planCopyIn(const std::vector<std::string>& sources, const CopyInTarget& target, const CopyInTests& tests);

// The temporary name of a copy in progress: ".pelk-copy-" and an upper-case random UUID.
std::string copyTemporaryName();

// Copies the source (a file, a link as a link, a folder with everything in it, walked without
// following links) to a temporary beside the destination, then moves it onto the destination's
// name without replacing anything there. On failure the temporary is removed (a removal that
// fails too is logged) and the copy's or the move's error is answered; an empty code on success.
// `calls` stands in for a file system that refuses the no-replace rename (tests).
std::error_code copyIn(const std::string& source, const std::string& destination,
                       const platform::RenameCalls& calls = platform::RenameCalls::live());

// Both exist, and are both folders, or both files of one size (read from their attributes).
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace pelk::app::views
