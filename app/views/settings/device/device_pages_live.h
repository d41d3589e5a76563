// DevicePagesLive: what the General, Storage, Updates and Account pages read of the settings
// snapshot, as QML values (maps and lists), with the few actions that need more than the service's
// own invokable forms: choosing the appearance (stored under "appearance" in the defaults, then
// applied to the whole application) and picking the default disk by its name. The places' live
// object makes one and tells it each new snapshot; every value is read afresh from the snapshot,
// so a page sees a change on `changed` and nothing older.
//
// Thread-safety: GUI thread only, like the snapshot and the service it reads.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

#include "app/services/settings/settings_call.h"
#include "app/services/settings/snapshot/settings_data.h"

namespace pelk::desktop {
class Defaults;
}

namespace pelk::app::views {

class SettingsService;

struct DevicePagesPieces {
  // The snapshot the pages draw; it must stay valid as long as this object.
  std::function<const SettingsData&()> snapshot;
  SettingsService* service = nullptr;
  // Where the appearance is stored; none: the choice is applied but not kept.
  desktop::Defaults* defaults = nullptr;
  // This device's own disk as the live service names it; empty or absent: "this device".
  std::function<std::string()> homeDisk;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

class DevicePagesLive : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  // signedIn, online, role ("owner", "admin", "member" or "guest") and orgName.
  Q_PROPERTY(QVariantMap context READ context NOTIFY changed)
  // The General page's state: loading, login ("on", "off", "offInSystem", "needsApproval"),
  // notificationsAllowed and finderExtensionOn (null while unknown), categoriesOn (raw kind names),
  // kinds ({kind, title}, in order) and saveError (null without one).
  Q_PROPERTY(QVariantMap general READ general NOTIFY changed)
  // The Storage page's state: the snapshot's fields, each disk with its `text`, each drive with
  // its `caption`, and `homeDisk`.
  Q_PROPERTY(QVariantMap storage READ storage NOTIFY changed)
  // The Updates page's one row: title, caption and control ("none", "checkNow", "update",
  // "tryAgain", "spinner").
  Q_PROPERTY(QVariantMap updates READ updates NOTIFY changed)
  // The Account page's state; each device with its kind's `symbol`, its `lineText` and its
  // `accessibleName`.
  Q_PROPERTY(QVariantMap account READ account NOTIFY changed)
  // The stored appearance as AppAppearance reads it: "system", "light" or "dark".
  Q_PROPERTY(QString appearance READ appearance NOTIFY appearanceChanged)

 public:
  explicit DevicePagesLive(DevicePagesPieces pieces, QObject* parent = nullptr);

  QVariantMap context() const;
  QVariantMap general() const;
  QVariantMap storage() const;
  QVariantMap updates() const;
  QVariantMap account() const;
  QString appearance() const;

  // Stores one of "system", "light" and "dark" and applies it at once; any other text does nothing.
  Q_INVOKABLE void chooseAppearance(const QString& text);
  // Asks the service to make the listed disk of that name the default. A name the snapshot does
  // not list answers failed and sends nothing.
  Q_INVOKABLE pelk::app::views::SettingsCall* setDefaultDisk(const QString& name);

 signals:
  // A new snapshot.
  void changed();
  void appearanceChanged();

 private:
  DevicePagesPieces pieces_;
};

}  // namespace pelk::app::views
