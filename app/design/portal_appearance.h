#pragma once
// Follows the desktop's colour scheme through the settings portal on the session bus:
// org.freedesktop.appearance color-scheme, where 1 is dark (0, no preference, and 2, light, are
// light). The value is read once at start and followed on SettingChanged. Without a session bus or
// a portal nothing is reported and pairs resolve light.
//
// Thread-safety: GUI thread only.

#include <QObject>
#include <QDBusVariant>
#include <QVariant>
#include <optional>

namespace pelk::design {

class Appearance;

class PortalAppearance : public QObject {
  Q_OBJECT

 public:
  // Starts following; reports to `target`.
  explicit PortalAppearance(Appearance* target, QObject* parent = nullptr);

  // The colour scheme value as the portal sends it (a number, possibly wrapped in variants) as
  // dark or light; none when it is not a number.
  static std::optional<bool> darkFromColorScheme(const QVariant& value);

 private slots:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  Appearance* target_;
};

}  // namespace pelk::design
