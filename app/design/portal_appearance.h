#pragma once
// Follows the desktop's colour scheme and contrast through the settings portal on the session bus:
// org.freedesktop.appearance color-scheme, where 1 is dark (0, no preference, and 2, light, are
// light), and contrast, where 1 asks for higher contrast (0, no preference, is standard). Each is
// read at start and again whenever the portal comes onto the bus (a desktop starts it when first
// asked, or again after it ended, possibly holding a value it never announces), and followed on
// SettingChanged. Without a session bus or a portal nothing is
// reported: pairs resolve light and contrast stays standard.
//
// Thread-safety: GUI thread only.

#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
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
  // The contrast value likewise as higher or standard; none when it is not a number.
  static std::optional<bool> highFromContrast(const QVariant& value);

 private slots:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  // Both keys read from the portal, each reported when it answers.
  void readBoth();

  Appearance* target_;
  QDBusServiceWatcher* watcher_ = nullptr;
};

}  // namespace pelk::design
