/*
 * Lists the colour pictures by name and works out where a drive's icon file belongs; driveIconURL
 * returns a path without looking whether a file is there.
 */
#include "app/models/drive_colour_files.h"

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"

namespace pelk::app::views {

std::vector<std::string> driveColourNamesIn(const std::string& folder) {
  const QDir dir(QString::fromStdString(folder));
  std::vector<std::string> names;
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
    if (!entry.endsWith(QLatin1String(".png"))) continue;
    names.push_back(entry.chopped(4).toStdString());
  }
  // Sorted here by byte value, so the result doesn't hang on the order in which QDir lists.
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string>& driveColourNames() {
  static const std::vector<std::string> names = driveColourNamesIn(kDriveColourFolder);
  return names;
}

std::optional<std::string> driveIconURL(const desktop::AppPlaces& places, std::string_view name) {
  const std::string file = std::string(name) + ".icns";
  // A name with a slash or a dot-dot part would reach outside the icons folder.
  if (name.empty() || !platform::is_one_path_component(name) || !platform::is_one_path_component(file)) {
    return std::nullopt;
  }
  // The group is claimed before the icons path is asked for, and only once the name has passed.
  if (!places.shared().claim_group().ok()) return std::nullopt;
  return platform::join(places.icons(), file);
}

void removeItemQuietly(const std::string& path) {
  std::error_code dropped;
  // The error_code overload puts a file system failure into dropped instead of throwing it.
  std::filesystem::remove_all(path, dropped);
}

}  // namespace pelk::app::views
