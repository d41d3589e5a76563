// RevealInFinder: the one gate through which a drive path reaches the file manager. A path is shown
// only when it really lies inside one of the drives mounted now (taken as written, with no ".."
// piece, then standardised and its links resolved) and exists; then a folder opens in a window of
// its own and anything else, a package folder included, is selected in its folder. Opening an item with its application is
// conservative: only documents of known kinds that cannot run anything are opened; everything else
// is revealed instead.
//
// Thread-safety: decide, resolve and mayOpen are pure apart from reading the file system; reveal
// and open hand off through the FileManager on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/file_manager.h"

namespace pelk::app::views::RevealInFinder {

struct Decision {
  enum class Kind { revealFolder, revealItem, refused };
  Kind kind = Kind::refused;
  std::string path;    // reveal: the resolved path
  std::string reason;  // refused
  bool operator==(const Decision&) const = default;
};

struct Opening {
  bool opened = false;  // opened with its application; otherwise `instead` was done
  std::string path;
  Decision instead;
  bool operator==(const Opening&) const = default;
};

inline constexpr const char* kOutside = "outside every mounted drive (\"..\" or a link leads out)";
inline constexpr const char* kNotOnDisk = "not on disk";

// Each usable root (absolute, standardised, links resolved, not "/") as its components.
std::vector<std::vector<std::string>> rootComponents(const std::vector<std::string>& roots);
// The resolved path when it lies inside a root (or is one, with allowRoot); none otherwise.
std::optional<std::string> resolve(const std::string& path, const std::vector<std::vector<std::string>>& roots,
                                   bool allowRoot);
Decision decide(const std::string& path, const std::vector<std::string>& roots, bool allowRoot);
// Decides, shows the place, and logs a refusal.
Decision reveal(const std::string& path, const std::vector<std::string>& roots, bool allowRoot,
                const desktop::FileManager& files);
// Decides with allowRoot false; opens an item that may be opened, else reveals it. `failed` runs
// later, on the GUI thread, when the item was handed on to be opened and nothing opened it.
Opening open(const std::string& path, const std::vector<std::string>& roots, const desktop::FileManager& files,
             std::function<void()> failed = {});
// Whether an existing item may be opened with its application, first match wins: a refused
// extension (macro documents, old office formats, SVG, in any case) no; a kind that runs
// something (programs, shared objects, scripts, desktop entries, AppImages, Windows programs and
// installers, SVG, source code; by the system's type inheritance) no; an editing project by
// projectMayOpen; otherwise a file not marked executable, not starting like a program, of an
// openable kind (pictures, sound, video, PDF, plain text, RTF, office documents, CSV).
bool mayOpen(const std::string& path);
// An editing project: a file unless it starts like a program or a script; an "fcpbundle" folder
// unless it holds Contents/MacOS or its Contents/Info.plist names a bundle executable; no other
// folder.
bool projectMayOpen(const std::string& path, const std::string& ext, bool isDirectory);

}  // namespace pelk::app::views::RevealInFinder
