#include "app/views/columns/column_density.h"

#include <map>
#include <string>

#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/defaults.h"
#include "platform/desktop/defaults_notifier.h"

namespace pelk::app::views {

// A Defaults object announces only the changes it made itself, so the view bar's switch and the
// columns must write and listen through the same one for the columns to follow the switch.
struct ColumnDensity::Shared {
  explicit Shared(const std::string& file) : defaults(file), notifier(defaults) {}
  desktop::Defaults defaults;
  desktop::DefaultsNotifier notifier;
};

// The shared defaults by file; one lives as long as a density holds it.
std::shared_ptr<ColumnDensity::Shared> ColumnDensity::sharedFor(const std::string& file) {
  static std::map<std::string, std::weak_ptr<Shared>> byFile;
  std::erase_if(byFile, [](const auto& entry) { return entry.second.expired(); });
  if (auto found = byFile.find(file); found != byFile.end()) return found->second.lock();
  auto made = std::make_shared<Shared>(file);
  byFile.emplace(file, made);
  return made;
}

ColumnDensity::ColumnDensity(QObject* parent) : QObject(parent) { open(); }

ColumnDensity::~ColumnDensity() {
  disconnect(heard_);
  shared_.reset();
}

void ColumnDensity::open() {
  disconnect(heard_);
  const std::string file =
      path_.isEmpty() ? desktop::AppPlaces::fromEnvironment().defaultsFile() : path_.toStdString();
  shared_ = sharedFor(file);
  heard_ = connect(&shared_->notifier, &desktop::DefaultsNotifier::changed, this, [this](const QString& key) {
    if (key == QLatin1String(kColumnsCompactKey)) emit changed();
  });
}

void ColumnDensity::setDefaultsPath(const QString& path) {
  if (path == path_) return;
  path_ = path;
  open();
  emit defaultsPathChanged();
  emit changed();
}

bool ColumnDensity::stored() const {
  return shared_->defaults.boolValue(kColumnsCompactKey).value_or(false);
}

void ColumnDensity::setForced(const QVariant& forced) {
  if (forced == forced_) return;
  forced_ = forced;
  emit changed();
}

void ColumnDensity::flip() {
  if (auto written = shared_->defaults.set(kColumnsCompactKey, !stored()); !written.ok()) {
    desktop::AppLogger("columns").error("could not store the column density: %s", written.error().text);
  }
}

}  // namespace pelk::app::views
