// The two bundles of actions the main window hands down: MWActions from the root view to the
// shell, and MWItemVerbs from the shell to each item view. They are closures, never compared;
// what each does is the root view's.
//
// Thread-safety: called on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/transfer.h"
#include "app/models/items/mw_item.h"
#include "app/models/items/mw_page.h"
#include "app/services/settings/model/window_ask.h"

namespace pelk::app::views {

using FilePaths = std::vector<std::string>;

struct MWActions {
  std::function<void(const std::string& driveID)> openDrive;
  std::function<void(const MWItem&)> openFolder;
  std::function<void(int crumb)> openCrumb;  // negative: the drive's root
  std::function<void(MWView)> pickView;
  std::function<void(const MWItem&)> keepOffline;
  std::function<void(const std::optional<MWItem>&)> reveal;  // none: the shown folder
  std::function<void(const MWItem&)> openFile;
  std::function<void(const FilePaths&, const std::optional<MWItem>&)> copyIn;  // none: the shown folder
  std::function<std::optional<std::string>(const MWItem&)> fileURL;  // where it is in the mounted volume
  std::function<void()> chooseCopy;
  // The desktop's chooser picks files or a folder, never both: a folder is chosen on its own.
  std::function<void()> chooseCopyFolder;
  std::function<void()> search;
  std::function<void()> retry;
  std::function<void(const models::Transfer&, models::Transfer::Action)> transfer;
  std::function<void(const WindowAsk&)> show;
  std::function<void()> invite;
  std::function<void(const std::optional<MWItem>&)> share;  // none: the shown folder
  bool shareSoon = false;  // sharing is announced as arriving later
  std::function<void(const MWItem&)> makeOnlineOnly;
  std::function<void(const std::string& driveID)> revealDrive;
  std::function<void()> newDrive;
  std::function<void(const MWItem&)> versions;
  std::function<void(const std::string& driveID)> mount;
  std::function<void(const std::string& driveID)> eject;
  std::function<void()> mountOpen;
};

struct MWItemVerbs {
  std::function<void(const MWItem&)> open;
  std::function<void(const MWItem&)> details;  // select it and show the inspector
  std::function<void(const MWItem&)> reveal;   // empty when the item cannot be shown in the file manager
  std::function<void(const MWItem&)> keepOffline;
  std::function<void(const MWItem&)> onlineOnly;
  std::function<void(const MWItem&)> share;
  bool shareSoon = false;
  std::function<void(const MWItem&)> versions;
  std::function<std::optional<std::string>(const MWItem&)> fileURL;
  std::function<void(const FilePaths&, const std::optional<MWItem>&)> copyIn;
};

}  // namespace pelk::app::views
