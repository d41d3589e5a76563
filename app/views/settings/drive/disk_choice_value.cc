/*
 * Turns the wrapped disk into the room text and picture address that QML shows.
 */
#include "app/views/settings/drive/disk_choice_value.h"

#include <filesystem>

#include "app/views/settings/drive/model/disk_lines.h"

namespace pelk::app::views {

QString DiskChoiceValue::freeLine() const { return QString::fromStdString(diskFreeLine(disk_)); }

QString DiskChoiceValue::icon() const {
  std::error_code ignored;
  // The error_code overload of exists doesn't throw; a lookup that fails counts as absent.
  if (!disk_.path || !std::filesystem::exists(*disk_.path, ignored)) return {};
  return disk_.isInternal ? QStringLiteral("image://diskicon/internal") : QStringLiteral("image://diskicon/external");
}

}  // namespace pelk::app::views
