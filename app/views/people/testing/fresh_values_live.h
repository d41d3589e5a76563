#pragma once
// A live object as the drive's place hands it to the Access tab: each read of `driveSettings` and
// `settingsContext` makes its value afresh, as the place's own properties do, so the variant a
// read answers is that value's only owner.
// Thread-safety: GUI thread.
#include <QObject>
#include <QVariant>

#include "app/views/settings/drive/drive_settings_value.h"
#include "app/views/settings/drive/settings_context_value.h"

namespace pelk::app::views::testing {

class FreshValuesLive : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariant driveSettings READ driveSettings CONSTANT)
  Q_PROPERTY(QVariant settingsContext READ settingsContext CONSTANT)

 public:
  QVariant driveSettings() const { return QVariant::fromValue(DriveSettingsValue(drive)); }
  QVariant settingsContext() const { return QVariant::fromValue(SettingsContextValue(context)); }

  DriveSettings drive;
  SettingsContext context;
};

}  // namespace pelk::app::views::testing
