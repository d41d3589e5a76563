// The drive operations the main window and the settings share, each reporting one sentence or
// nothing: opening a mounted drive, showing a place of it in the file manager, opening an item of
// it with its application.
//
// Thread-safety: GUI thread only, as the mount and the file manager hand-off they reach.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/spine/mounting/smb_mount.h"
#include "platform/desktop/file_manager.h"

namespace pelk::app::views {

// - openOrExplain: re-reads the mount, then opens its path, or says why the drive cannot open yet.
// - showInFinder: shows root + components in the file manager (the root itself allowed), or says
//   it is not there any more.
// - openItem: opens root + components with its application when that is safe, else shows it; when
//   no program opened it, says so later, on the GUI thread.
using Report = std::function<void(const std::string& sentence)>;
void openOrExplain(mounting::SmbMount& mount, const std::function<void(const std::string& path)>& open,
                   const Report& report, const std::string& name);
void showInFinder(const std::string& root, const std::vector<std::string>& components, const Report& report,
                  const std::string& name, const desktop::FileManager& files);
void openItem(const std::string& root, const std::vector<std::string>& components, const Report& report,
              const std::string& name, const desktop::FileManager& files);

}  // namespace pelk::app::views
