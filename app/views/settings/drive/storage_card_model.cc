/*
 * Joins two pieces of state for the QML storage card: the drive's last snapshot and the person's
 * unsaved edit. Getters keep no results of their own but work them out from both through the plain
 * rules, so `changed` must follow a change to either. Switching off a stored limit and saving mark
 * the edit as saving, send a call to the service and settle the edit when the answer comes. The
 * latest answer is kept as the outcome the card shows.
 */
#include "app/views/settings/drive/storage_card_model.h"

#include <QPointer>
#include <QVariantMap>
#include <algorithm>
#include <limits>

#include "app/views/settings/drive/disk_choice_value.h"
#include "app/views/settings/drive/model/storage_bar_rules.h"
#include "app/services/settings/outcome_tone.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Limits are 64-bit in the rules but int in QML; a value out of range becomes the nearest int
// instead of a wrapped one.
int clampedInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The daemon's answer to its storage disk being away: use this device until the disk is back.
constexpr int kUseThisDeviceForNow = 1;

}  // namespace

void StorageCardModel::setDrive(const DriveSettingsValue& drive) {
  if (drive == drive_) return;
  // Must run before `drive_` is replaced: it compares the own limits of the old and the new
  // snapshot.
  snapshotArrived(drive_.value(), drive.value(), edit_);
  drive_ = drive;
  emit changed();
}

void StorageCardModel::setService(SettingsService* service) {
  if (service == service_) return;
  service_ = service;
  emit serviceChanged();
}

QVariant StorageCardModel::disk() const { return QVariant::fromValue(DiskChoiceValue(shownDisk(d()))); }
QString StorageCardModel::diskName() const { return q(shownDisk(d()).name); }
QString StorageCardModel::tag() const { return q(diskTag(d())); }
// The `views::` is needed here and below, because the method hides the free function of the same
// name.
QString StorageCardModel::folderLine() const { return q(views::folderLine(d())); }

QString StorageCardModel::figure() const {
  // Measuring is checked first, so a missing disk is not reported until measuring ends.
  if (d().measuring) return {};
  if (d().locationMissing) return QStringLiteral("Not here right now");
  return q(cardBytes(onThisDevice(d())));
}

QString StorageCardModel::figureLine() const { return q(views::figureLine(d())); }
QString StorageCardModel::awayNotice() const { return q(views::awayNotice(d())); }
QString StorageCardModel::awayButton() const { return q(views::awayButton(d())); }
QString StorageCardModel::lowNotice() const { return q(views::lowNotice(d())); }
QString StorageCardModel::nothingYetLine() const { return q(views::nothingYetLine(d())); }

QVariantList StorageCardModel::legend() const {
  QVariantList figures;
  for (const LegendFigure& f : views::legend(d(), edit_))
    figures.push_back(QVariantMap{{"tint", q(f.tint)},
                                  {"label", q(f.label)},
                                  {"value", q(f.value)},
                                  {"detail", q(f.detail)},
                                  {"warn", f.warn}});
  return figures;
}

int StorageCardModel::maxGB() const { return clampedInt(d().maxLimitGB); }
int StorageCardModel::shownLimitGB() const { return clampedInt(views::shownLimitGB(d(), edit_)); }
QString StorageCardModel::shownLimit() const { return q(cardBytes(limitBytes(views::shownLimitGB(d(), edit_)))); }
QString StorageCardModel::limitExplanation() const { return q(views::limitExplanation(d(), edit_)); }
QString StorageCardModel::saveExplanation() const { return q(views::saveExplanation(d(), edit_)); }

QVariant StorageCardModel::outcome() const { return outcome_ ? QVariant::fromValue(*outcome_) : QVariant(); }

QString StorageCardModel::outcomeTone() const { return outcomeToneName(outcome_); }

void StorageCardModel::whenAnswered(SettingsCall* call, std::function<void(const SettingsOutcome&)> then) {
  if (!call) return;
  // Never handed to QML, so no collector ever frees it: the card owns it until it has answered.
  call->setParent(this);
  // The outcome is handled before the call is released. `deleteLater` waits for the event loop, so
  // the call is not destroyed while it is still emitting `finished`.
  auto run = [this, call, then = std::move(then)](const SettingsOutcome& outcome) {
    then(outcome);
    call->deleteLater();
  };
  // A call that was answered before this point is handled at once instead of waiting for its
  // signal.
  if (call->answered()) return run(call->outcome());
  connect(call, &SettingsCall::finished, this, run);
}

void StorageCardModel::setOwn(bool on) {
  if (!switchEnabled() || on == ownOn()) return;
  outcome_.reset();
  if (on) {
    turnOn(edit_);
    return emit changed();
  }
  const auto request = turnOff(d(), edit_);
  // Emitted before the call goes out, so the card shows the switch off and saving while it waits.
  emit changed();
  if (!request || !service_) {
    if (request) switchOffAnswered(edit_, false);
    return;
  }
  // An invalid variant stands for no own limit; saving sends a number instead.
  whenAnswered(service_->setDriveLimit(drive_.id(), QVariant()), [this](const SettingsOutcome& outcome) {
    switchOffAnswered(edit_, outcome.succeeded());
    outcome_ = outcome;
    emit changed();
  });
}

void StorageCardModel::setGB(int gb) {
  // A value equal to the one shown does not become an edit.
  if (!editable() || gb == shownLimitGB()) return;
  edit_.gb = gb;
  emit changed();
}

void StorageCardModel::cancel() {
  // While saving, the edit belongs to the pending answer, which will settle it.
  if (edit_.saving) return;
  cancelEdit(d(), edit_);
  emit changed();
}

void StorageCardModel::save() {
  if (edit_.saving || !service_) return;
  // This sets `saving`, so a second save stops at the check above until the answer arrives.
  const CardRequest request = saveEdit(d(), edit_);
  const int64_t sent = request.limit.value_or(0);
  emit changed();
  whenAnswered(service_->setDriveLimit(drive_.id(), QVariant::fromValue<qlonglong>(sent)),
               [this, sent](const SettingsOutcome& outcome) {
                 // The service is checked again because it can be replaced or cleared between
                 // request and answer. Its own figure is read since it may differ from the one
                 // sent.
                 const std::optional<int64_t> stored =
                     service_ ? service_->driveLimit(d().id) : std::optional<int64_t>();
                 saveAnswered(edit_, outcome.succeeded(), sent, stored);
                 outcome_ = outcome;
                 emit changed();
               });
}

void StorageCardModel::refresh() {
  if (service_) service_->refresh();
}

void StorageCardModel::useDefaultDisk() {
  if (!service_) return;
  whenAnswered(service_->answerAwayDisk(drive_.id(), kUseThisDeviceForNow), [this](const SettingsOutcome& outcome) {
    outcome_ = outcome;
    emit changed();
  });
}

void StorageCardModel::freeUpSpace() {
  if (!service_) return;
  // Only a desktop with nothing to open is told.
  QPointer<StorageCardModel> self(this);
  // This takes a plain callback and not a connection, so nothing disconnects it when the card
  // goes; hence the guarded pointer.
  service_->openSystemSettings(SystemSettingsPlace::storage, [self](const SettingsOutcome& outcome) {
    if (!self || outcome.succeeded()) return;
    self->outcome_ = outcome;
    emit self->changed();
  });
}

}  // namespace pelk::app::views
