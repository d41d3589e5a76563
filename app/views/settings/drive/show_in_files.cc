/*
 * Passes a drive to the service and turns the sentence it answers with into a signal.
 */
#include "app/views/settings/drive/show_in_files.h"

#include "app/services/settings/settings_service.h"

namespace pelk::app::views {

QObject* ShowInFiles::service() const { return service_.data(); }

void ShowInFiles::setService(QObject* service) {
  // The cast gives null for an object of another type, which clears the service.
  auto* settings = qobject_cast<SettingsService*>(service);
  if (settings == service_) return;
  service_ = settings;
  emit serviceChanged();
}

void ShowInFiles::start(const QString& drive) {
  if (!service_) return;
  // The callback can outlive this object, so it holds a guarded pointer.
  QPointer<ShowInFiles> self(this);
  service_->mountThen(drive.toStdString(), [self](const std::string& sentence) {
    if (self) emit self->refused(QString::fromStdString(sentence));
  });
}

}  // namespace pelk::app::views
