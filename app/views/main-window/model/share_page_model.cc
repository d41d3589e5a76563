/*
 * Builds the links page's model from defaults, filling in only the drive's name.
 */
#include "app/views/main-window/model/share_page_model.h"

namespace pelk::app::views {

SharePageModel linksPageModel(const std::optional<MWDrive>& pageDrive) {
  SharePageModel model;
  if (pageDrive) model.drive = pageDrive->name;
  return model;
}

}  // namespace pelk::app::views
