#include "app/views/columns/column_density.h"

#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"

namespace pelk::app::views {

ColumnDensity::ColumnDensity(QObject* parent) : QObject(parent) { open(); }

ColumnDensity::~ColumnDensity() {
  notifier_.reset();
  defaults_.reset();
}

void ColumnDensity::open() {
  notifier_.reset();
  const std::string file =
      path_.isEmpty() ? desktop::AppPlaces::fromEnvironment().defaultsFile() : path_.toStdString();
  defaults_ = std::make_unique<desktop::Defaults>(file);
  notifier_ = std::make_unique<desktop::DefaultsNotifier>(*defaults_);
  connect(notifier_.get(), &desktop::DefaultsNotifier::changed, this, [this](const QString& key) {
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

bool ColumnDensity::stored() const { return defaults_->boolValue(kColumnsCompactKey).value_or(false); }

void ColumnDensity::setForced(const QVariant& forced) {
  if (forced == forced_) return;
  forced_ = forced;
  emit changed();
}

void ColumnDensity::flip() {
  if (auto written = defaults_->set(kColumnsCompactKey, !stored()); !written.ok()) {
    desktop::AppLogger("columns").error("could not store the column density: %s", written.error().text);
  }
}

}  // namespace pelk::app::views
