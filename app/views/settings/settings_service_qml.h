// The settings service's types as QML knows them, registered by this module from the service
// below the views: the service and its calls, which only the program and the service make, the
// outcome as a `settingsOutcome` value, and the kinds of the features still to come and of the
// desktop's Settings places.
//
// Thread-safety: declarations only.
#pragma once

#include <QObject>
#include <QtQml/qqml.h>

#include "app/services/settings/settings_call.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_service.h"
#include "app/services/settings/settings_soon.h"

namespace pelk::app::views {

struct SettingsOutcomeForeign {
  Q_GADGET
  QML_FOREIGN(pelk::app::views::SettingsOutcome)
  QML_VALUE_TYPE(settingsOutcome)
};

struct SettingsCallForeign {
  Q_GADGET
  QML_FOREIGN(pelk::app::views::SettingsCall)
  QML_NAMED_ELEMENT(SettingsCall)
  QML_UNCREATABLE("A settings call comes from the settings service")
};

struct SettingsServiceForeign {
  Q_GADGET
  QML_FOREIGN(pelk::app::views::SettingsService)
  QML_NAMED_ELEMENT(SettingsService)
  QML_UNCREATABLE("The settings service is made by the program")
};

namespace settings_kinds_foreign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(pelk::app::views::settings_kinds)
QML_NAMED_ELEMENT(SettingsKinds)
}  // namespace settings_kinds_foreign

}  // namespace pelk::app::views
