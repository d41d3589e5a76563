#pragma once
// DesktopButtonLayout: the desktop's button-layout setting (org.gnome.desktop.wm.preferences
// button-layout) as text, for the window's own buttons to follow. It asks the settings portal on
// the session bus first and, when the portal cannot answer (none running, or it does not offer
// the key), the desktop's settings tool (`gsettings get`); both are asked without waiting, so the
// GUI thread never blocks on them, and until one answers (or when neither can) the setting is the
// desktop's own default, kDesktopButtonLayout. The portal's SettingChanged for the key is followed
// from then on. `changed` is emitted whenever the text changes.
//
// `shared()` is the one reader of the program, made on first use and gone with the application.
//
// Thread-safety: GUI thread only.

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace pelk::app::views {

class DesktopButtonLayout : public QObject {
  Q_OBJECT

 public:
  static DesktopButtonLayout* shared();

  QString setting() const { return setting_; }

  // The setting's text from the portal's answer (a string, possibly wrapped in variants); none
  // when it holds no string.
  static std::optional<QString> fromPortal(const QVariant& value);
  // The setting's text from what `gsettings get` printed (a quoted string, such as
  // 'appmenu:close'); none when it printed something else.
  static std::optional<QString> fromSettingsTool(const QString& printed);

 signals:
  void changed();

 private slots:
  void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  explicit DesktopButtonLayout(QObject* parent);
  void readPortal();
  void readSettingsTool();
  void take(const QString& setting);

  QString setting_;
};

}  // namespace pelk::app::views
