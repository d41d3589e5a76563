/*
 * Joins a drive's snapshot with what the person has just set on the tab, and words the result for
 * QML. Free functions in `views` decide from the snapshot and the local state, while this class
 * checks the guards, calls the service and stores the answer. One `changed` signal covers all the
 * properties, so QML reads them again together. An answer may come after the tab is gone, so the
 * service callbacks hold it through a QPointer.
 */
#include "app/views/settings/drive/device_tab_model.h"

#include <QVariantMap>
#include <memory>

#include "app/services/settings/confirm_host_asking.h"
#include "app/views/settings/drive/disk_choice_value.h"
#include "app/views/settings/drive/model/storage_card.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/services/settings/outcome_tone.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A sentence of the tab that may begin with a name: a left-to-right mark first, so that a name in
// a right-to-left script does not turn the whole English sentence around (and to the right edge).
QString sentence(const std::string& s) { return QChar(0x200E) + q(s); }

}  // namespace

void DeviceTabModel::setDrive(const DriveSettingsValue& drive) {
  if (drive == drive_) return;
  drive_ = drive;
  emit changed();
}

void DeviceTabModel::setService(SettingsService* service) {
  if (service == service_) return;
  // The old service may live on, and its soonChanged would otherwise still redraw this tab.
  if (service_) disconnect(service_, nullptr, this, nullptr);
  service_ = service;
  if (service_) connect(service_, &SettingsService::soonChanged, this, &DeviceTabModel::changed);
  emit changed();
}

void DeviceTabModel::setHost(QObject* host) {
  if (host == host_) return;
  host_ = host;
  emit changed();
}

void DeviceTabModel::setChoosing(bool choosing) {
  if (choosing == choosing_) return;
  choosing_ = choosing;
  emit changed();
}

void DeviceTabModel::setShowKept(bool showKept) {
  if (showKept == show_kept_) return;
  show_kept_ = showKept;
  emit changed();
}

void DeviceTabModel::setOnline(bool online) {
  if (online == online_) return;
  online_ = online;
  emit changed();
}

bool DeviceTabModel::comingSoon() const {
  return placementComingSoon(d(), service_ && service_->soon().contains(SettingsSoon::driveMove));
}

QString DeviceTabModel::comingSoonCaption() const { return q(views::comingSoonCaption(d())); }
QString DeviceTabModel::customCaption() const { return sentence(views::customCaption(d())); }

// The order must stay that of offeredDisks(), because QML hands back a tile's position and pick()
// looks it up in a newly made list.
QVariantList DeviceTabModel::disks() const {
  QVariantList tiles;
  for (const DiskChoice& disk : offeredDisks(d()))
    tiles.push_back(QVariantMap{{QStringLiteral("disk"), QVariant::fromValue(DiskChoiceValue(disk))},
                                {QStringLiteral("selected"), tileSelected(d(), disk)},
                                {QStringLiteral("missing"), tileMissing(d(), disk)}});
  return tiles;
}

QString DeviceTabModel::mountSignInCaption() const { return sentence(mountCaption(d(), mounting::Moment::signIn)); }
QString DeviceTabModel::mountStartUpCaption() const { return sentence(mountCaption(d(), mounting::Moment::startUp)); }

QVariant DeviceTabModel::keptFigure() const { return d().measuring ? QVariant() : QVariant(q(cardBytes(d().keptOffline))); }
QVariant DeviceTabModel::cacheFigure() const { return d().measuring ? QVariant() : QVariant(q(cardBytes(d().used))); }
QString DeviceTabModel::keptLine() const { return q(views::keptLine(d())); }
QString DeviceTabModel::clearHelp() const { return q(views::clearHelp(d())); }

QVariant DeviceTabModel::outcome() const { return outcome_ ? QVariant::fromValue(*outcome_) : QVariant(); }

QString DeviceTabModel::outcomeTone() const { return outcomeToneName(outcome_); }

void DeviceTabModel::answered(const SettingsOutcome& outcome) {
  outcome_ = outcome;
  emit changed();
}

void DeviceTabModel::setCustom(bool on) {
  if (!diskControlsEnabled()) return;
  // The `views::` is needed, as the member of the same name hides the free function. A disk it
  // returns is asked for like a picked tile.
  const std::optional<DiskChoice> picked = views::setCustom(d(), local_, on);
  emit changed();
  if (picked) pickDisk(*picked);
}

void DeviceTabModel::pick(int index) {
  const std::vector<DiskChoice> offered = offeredDisks(d());
  // With three disks offered, 0 to 2 pass. An index taken from tiles drawn before a new snapshot
  // can be out of range.
  if (index < 0 || size_t(index) >= offered.size() || !diskControlsEnabled()) return;
  pickDisk(offered[size_t(index)]);
}

// The service is handed the whole disk, so it needs no lookup by name for a disk it listed itself.
void DeviceTabModel::pickDisk(const DiskChoice& disk) {
  if (!pickAsks(d(), disk) || !service_) return;
  QPointer<DeviceTabModel> self(this);
  service_->checkMove(d().id, disk, [self](const SettingsOutcome& outcome) {
    if (self) self->answered(outcome);
  });
}

void DeviceTabModel::lookForDisks() {
  if (service_ && lookForDisksEnabled()) service_->refresh();
}

void DeviceTabModel::setMount(bool atStartUp, bool on) {
  const mounting::Moment moment = atStartUp ? mounting::Moment::startUp : mounting::Moment::signIn;
  // Stored before the service is asked, so the switch need not wait for the answer; mountAnswered
  // then takes the outcome into `local_` before the next signal.
  local_.mountOn[moment] = on;
  emit changed();
  if (!service_) return;
  QPointer<DeviceTabModel> self(this);
  service_->setMountWhen(d().id, moment, on, [self, moment](const SettingsOutcome& outcome) {
    if (!self) return;
    mountAnswered(self->local_, moment, outcome);
    self->answered(outcome);
  });
}

void DeviceTabModel::toggleKept() {
  // Negates what is shown rather than the stored choice, since `showKept` also counts towards it.
  local_.keptOpen = !keptShown();
  emit changed();
}

void DeviceTabModel::clearCache() {
  if (!clearEnabled() || !service_) return;
  QPointer<DeviceTabModel> self(this);
  // Copied now, so that a new snapshot arriving while the question is open cannot turn the
  // clearing to another drive.
  const std::string drive = d().id;
  if (service_->confirmsOwnActions()) {
    service_->clearCache(drive, [self](const SettingsOutcome& outcome) {
      if (self) self->answered(outcome);
    });
    return;
  }
  if (!host_) return;
  // Shared so that the question outlives this function: the callbacks below hold it until the
  // clearing is answered.
  auto asking = std::make_shared<ConfirmHostAsking>(host_.data());
  QPointer<QObject> host = host_;
  asking->ask(SettingsConfirm::clearCache(d().name, d().used, !online_), [self, asking, host, drive](ConfirmAnswer answer) {
    // The tab or the service may have gone while the question was open, so both are checked again.
    if (answer != ConfirmAnswer::verb || !self || !self->service_) return;
    self->local_.clearing = true;
    emit self->changed();
    if (host) host->setProperty("busy", QStringLiteral("Clearing\u2026"));
    self->service_->clearCache(drive, [self, asking](const SettingsOutcome& outcome) {
      if (self) {
        // Reset before answered(), whose signal makes QML read both the flag and the outcome.
        self->local_.clearing = false;
        self->answered(outcome);
      }
      // Outside the check on `self`, so the question is dismissed even when the tab has gone.
      asking->dismiss();
    });
  });
}

}  // namespace pelk::app::views
