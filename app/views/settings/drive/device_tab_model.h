#pragma once
// DeviceTabModel: a drive's On this device tab for QML, below its storage card. It holds what the
// person has just set on the tab (the custom-location switch, the mount switches, whether the kept
// folders show, a clearing under way, the last answer) beside the drive's snapshot, publishes
// what the placement, mounting, kept-offline and cache cards draw, and sends the person's actions
// through the settings service. A new snapshot keeps what the person set.
//
// Thread-safety: a QObject of the GUI thread; answers arrive there.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/views/settings/drive/drive_settings_value.h"
#include "app/views/settings/drive/model/device_tab.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_service.h"

namespace pelk::app::views {

class DeviceTabModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(pelk::app::views::DriveSettingsValue drive READ drive WRITE setDrive NOTIFY changed)
  Q_PROPERTY(pelk::app::views::SettingsService* service READ service WRITE setService NOTIFY changed)
  // The ConfirmHost asked before clearing the cache; null clears nothing unless the service asks itself.
  Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY changed)
  // The window was opened to choose a disk, or to show the kept folders.
  Q_PROPERTY(bool choosing READ choosing WRITE setChoosing NOTIFY changed)
  Q_PROPERTY(bool showKept READ showKept WRITE setShowKept NOTIFY changed)
  Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY changed)

  // The disk the files are on now: the location, else the app's default disk.
  Q_PROPERTY(QString currentDisk READ currentDisk NOTIFY changed)
  Q_PROPERTY(bool comingSoon READ comingSoon NOTIFY changed)
  Q_PROPERTY(QString comingSoonCaption READ comingSoonCaption NOTIFY changed)
  Q_PROPERTY(bool customOn READ customOn NOTIFY changed)
  // The captions that may begin with the drive's name start with a left-to-right mark (U+200E).
  Q_PROPERTY(QString customCaption READ customCaption NOTIFY changed)
  // The disk switch, the tiles and "Look for disks again" take no pick while this is false.
  Q_PROPERTY(bool diskControlsEnabled READ diskControlsEnabled NOTIFY changed)
  // No second move can be asked for while one is recorded.
  Q_PROPERTY(bool lookForDisksEnabled READ lookForDisksEnabled NOTIFY changed)
  // The tiles in order: [{ disk (a diskChoice), selected, missing }].
  Q_PROPERTY(QVariantList disks READ disks NOTIFY changed)
  Q_PROPERTY(bool mountSignIn READ mountSignIn NOTIFY changed)
  Q_PROPERTY(bool mountStartUp READ mountStartUp NOTIFY changed)
  Q_PROPERTY(QString mountSignInCaption READ mountSignInCaption NOTIFY changed)
  Q_PROPERTY(QString mountStartUpCaption READ mountStartUpCaption NOTIFY changed)
  // The worded figures, undefined while measuring.
  Q_PROPERTY(QVariant keptFigure READ keptFigure NOTIFY changed)
  Q_PROPERTY(QVariant cacheFigure READ cacheFigure NOTIFY changed)
  Q_PROPERTY(QString keptLine READ keptLine NOTIFY changed)
  Q_PROPERTY(bool keptShown READ keptShown NOTIFY changed)
  Q_PROPERTY(bool clearing READ clearing NOTIFY changed)
  Q_PROPERTY(bool clearEnabled READ clearEnabled NOTIFY changed)
  Q_PROPERTY(QString clearHelp READ clearHelp NOTIFY changed)
  // A settingsOutcome, or null before any answer.
  Q_PROPERTY(QVariant outcome READ outcome NOTIFY changed)
  Q_PROPERTY(QString outcomeTone READ outcomeTone NOTIFY changed)

 public:
  explicit DeviceTabModel(QObject* parent = nullptr) : QObject(parent) {}

  DriveSettingsValue drive() const { return drive_; }
  void setDrive(const DriveSettingsValue& drive);
  SettingsService* service() const { return service_; }
  void setService(SettingsService* service);
  QObject* host() const { return host_; }
  void setHost(QObject* host);
  bool choosing() const { return choosing_; }
  void setChoosing(bool choosing);
  bool showKept() const { return show_kept_; }
  void setShowKept(bool showKept);
  bool online() const { return online_; }
  void setOnline(bool online);
  const DeviceTabLocal& local() const { return local_; }

  QString currentDisk() const { return QString::fromStdString(views::currentDisk(d()).name); }
  bool comingSoon() const;
  QString comingSoonCaption() const;
  bool customOn() const { return views::customOn(d(), choosing_, local_); }
  QString customCaption() const;
  bool diskControlsEnabled() const { return views::diskControlsEnabled(d()); }
  bool lookForDisksEnabled() const { return !d().move; }
  QVariantList disks() const;
  bool mountSignIn() const { return mountValue(d(), local_, mounting::Moment::signIn); }
  bool mountStartUp() const { return mountValue(d(), local_, mounting::Moment::startUp); }
  QString mountSignInCaption() const;
  QString mountStartUpCaption() const;
  QVariant keptFigure() const;
  QVariant cacheFigure() const;
  QString keptLine() const;
  bool keptShown() const { return views::keptShown(local_, show_kept_); }
  bool clearing() const { return local_.clearing; }
  bool clearEnabled() const { return views::clearEnabled(d(), local_); }
  QString clearHelp() const;
  QVariant outcome() const;
  QString outcomeTone() const;

  // "Use a custom location" set by the person.
  Q_INVOKABLE void setCustom(bool on);
  // The tile at `index` of `disks` picked.
  Q_INVOKABLE void pick(int index);
  Q_INVOKABLE void lookForDisks();
  Q_INVOKABLE void setMount(bool atStartUp, bool on);
  // "Show folders" or "Hide folders".
  Q_INVOKABLE void toggleKept();
  Q_INVOKABLE void clearCache();

 signals:
  void changed();

 private:
  const DriveSettings& d() const { return drive_.value(); }
  void pickDisk(const DiskChoice& disk);
  void answered(const SettingsOutcome& outcome);

  DriveSettingsValue drive_;
  QPointer<SettingsService> service_;
  QPointer<QObject> host_;
  bool choosing_ = false;
  bool show_kept_ = false;
  bool online_ = true;
  DeviceTabLocal local_;
  std::optional<SettingsOutcome> outcome_;
};

}  // namespace pelk::app::views
