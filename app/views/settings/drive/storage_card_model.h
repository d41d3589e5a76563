#pragma once
// StorageCardModel: the storage card of a drive's On this device tab for QML. It holds the card's
// own state (the limit being edited, a save on its way, the last answer) beside the drive's
// snapshot, publishes everything the card draws, and sends the person's actions through the
// settings service. A new snapshot keeps the edit; one whose own limit changed makes the card read
// the stored limit again.
//
// Thread-safety: a QObject of the GUI thread; answers arrive there.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/views/settings/drive/drive_settings_value.h"
#include "app/views/settings/drive/model/storage_card.h"
#include "app/views/settings/drive/storage_model_value.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_service.h"

namespace pelk::app::views {

class StorageCardModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(pelk::app::views::DriveSettingsValue drive READ drive WRITE setDrive NOTIFY changed)
  Q_PROPERTY(pelk::app::views::SettingsService* service READ service WRITE setService NOTIFY serviceChanged)
  Q_PROPERTY(QVariant disk READ disk NOTIFY changed)
  Q_PROPERTY(QString diskName READ diskName NOTIFY changed)
  Q_PROPERTY(QString tag READ tag NOTIFY changed)
  Q_PROPERTY(QString folderLine READ folderLine NOTIFY changed)
  Q_PROPERTY(bool measuring READ measuring NOTIFY changed)
  Q_PROPERTY(bool missing READ missing NOTIFY changed)
  // The top right: the worded bytes on this device (or "Not here right now"), and the line under it.
  Q_PROPERTY(QString figure READ figure NOTIFY changed)
  Q_PROPERTY(QString figureLine READ figureLine NOTIFY changed)
  Q_PROPERTY(QString awayNotice READ awayNotice NOTIFY changed)
  Q_PROPERTY(QString awayButton READ awayButton NOTIFY changed)
  Q_PROPERTY(QString lowNotice READ lowNotice NOTIFY changed)
  // Nothing of the drive on this device: the sentence in place of the legend.
  Q_PROPERTY(bool nothingYet READ nothingYet NOTIFY changed)
  Q_PROPERTY(QString nothingYetLine READ nothingYetLine NOTIFY changed)
  // [{ tint, label, value, detail, warn }]: tint a palette name, or "free".
  Q_PROPERTY(QVariantList legend READ legend NOTIFY changed)
  Q_PROPERTY(pelk::app::views::StorageModelValue storage READ storage NOTIFY changed)
  Q_PROPERTY(bool editable READ editable NOTIFY changed)
  Q_PROPERTY(int maxGB READ maxGB NOTIFY changed)
  Q_PROPERTY(int shownLimitGB READ shownLimitGB NOTIFY changed)
  Q_PROPERTY(QString shownLimit READ shownLimit NOTIFY changed)
  Q_PROPERTY(bool ownOn READ ownOn NOTIFY changed)
  Q_PROPERTY(bool switchEnabled READ switchEnabled NOTIFY changed)
  Q_PROPERTY(bool needsSave READ needsSave NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString limitExplanation READ limitExplanation NOTIFY changed)
  Q_PROPERTY(QString saveExplanation READ saveExplanation NOTIFY changed)
  // A settingsOutcome, or null before any answer.
  Q_PROPERTY(QVariant outcome READ outcome NOTIFY changed)
  Q_PROPERTY(QString outcomeTone READ outcomeTone NOTIFY changed)

 public:
  explicit StorageCardModel(QObject* parent = nullptr) : QObject(parent) {}

  DriveSettingsValue drive() const { return drive_; }
  void setDrive(const DriveSettingsValue& drive);
  SettingsService* service() const { return service_; }
  void setService(SettingsService* service);
  const StorageCardEdit& edit() const { return edit_; }

  QVariant disk() const;
  QString diskName() const;
  QString tag() const;
  QString folderLine() const;
  bool measuring() const { return d().measuring; }
  bool missing() const { return d().locationMissing; }
  QString figure() const;
  QString figureLine() const;
  QString awayNotice() const;
  QString awayButton() const;
  QString lowNotice() const;
  bool nothingYet() const { return onThisDevice(d()) == 0; }
  QString nothingYetLine() const;
  QVariantList legend() const;
  StorageModelValue storage() const { return StorageModelValue(cardStorage(d(), edit_)); }
  bool editable() const { return views::ownOn(d(), edit_) && !d().measuring; }
  int maxGB() const;
  int shownLimitGB() const;
  QString shownLimit() const;
  bool ownOn() const { return views::ownOn(d(), edit_); }
  bool switchEnabled() const { return !d().measuring && !edit_.saving; }
  bool needsSave() const { return views::needsSave(d(), edit_); }
  bool saving() const { return edit_.saving; }
  QString limitExplanation() const;
  QString saveExplanation() const;
  QVariant outcome() const;
  QString outcomeTone() const;

  // The switch set on or off by the person.
  Q_INVOKABLE void setOwn(bool on);
  // The bar dragged or typed on.
  Q_INVOKABLE void setGB(int gb);
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void save();
  Q_INVOKABLE void refresh();
  // "Use <default> until <disk> is back": this device's disk for now, as the move card's answer is.
  Q_INVOKABLE void useDefaultDisk();
  Q_INVOKABLE void freeUpSpace();

 signals:
  void changed();
  void serviceChanged();

 private:
  const DriveSettings& d() const { return drive_.value(); }
  // Runs `call` and hands its outcome to `then` on the GUI thread; a service already gone answers nothing.
  void whenAnswered(SettingsCall* call, std::function<void(const SettingsOutcome&)> then);

  DriveSettingsValue drive_;
  QPointer<SettingsService> service_;
  StorageCardEdit edit_;
  std::optional<SettingsOutcome> outcome_;
};

}  // namespace pelk::app::views
