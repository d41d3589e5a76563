/*
 * Turns QML's values into the types the plain rules in model/ take, calls the rule and turns its
 * result back. Numbers come in as doubles and disks as maps, so the helpers at the top settle what
 * a missing, negative or unknown value becomes before a rule sees it. Nothing is kept between
 * calls.
 */
#include "app/views/settings/device/device_page_rules.h"

#include <vector>

#include "app/services/settings/confirm_fields.h"
#include "app/views/settings/device/model/account_questions.h"
#include "app/views/settings/device/model/general_page_lines.h"
#include "app/views/settings/device/model/limit_stops_slider.h"
#include "app/views/settings/device/model/storage_page_lines.h"
#include "app/services/settings/model/settings_lines.h"
#include "app/services/settings/outcome_tone.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {
namespace {

// Keeps the list's order and length. Fractions are cut toward zero, and an entry that is no number
// becomes 0.
std::vector<int64_t> stopsOf(const QVariantList& list) {
  std::vector<int64_t> stops;
  for (const QVariant& v : list) stops.push_back(static_cast<int64_t>(v.toDouble()));
  return stops;
}

// A key the map lacks reads as an empty name, 0 or false, so a partial map still gives a usable
// DiskChoice.
DiskChoice diskOf(const QVariantMap& map) {
  DiskChoice disk;
  disk.name = map.value("name").toString().toStdString();
  const double free = map.value("free").toDouble();
  // Converting a negative double to an unsigned integer is undefined, so it is caught first; NaN
  // fails the comparison too and becomes 0.
  disk.free = free > 0 ? static_cast<uint64_t>(free) : 0;
  disk.isInternal = map.value("isInternal").toBool();
  disk.connected = map.value("connected").toBool();
  return disk;
}

std::optional<SettingsOutcome> outcomeOf(const QVariant& v) {
  // The exact type is required as well, because canConvert also accepts types that merely have a
  // conversion. Null and undefined end up as nullopt.
  if (v.canConvert<SettingsOutcome>() && v.metaType() == QMetaType::fromType<SettingsOutcome>())
    return v.value<SettingsOutcome>();
  return std::nullopt;
}

// Reads back the names loginName in device_pages_live.cc writes, so the two must change together.
// Any other text counts as off.
DeviceSettingsState::Login loginOf(const QString& name) {
  if (name == QLatin1String("on")) return DeviceSettingsState::Login::on;
  if (name == QLatin1String("offInSystem")) return DeviceSettingsState::Login::offInSystem;
  if (name == QLatin1String("needsApproval")) return DeviceSettingsState::Login::needsApproval;
  return DeviceSettingsState::Login::off;
}

}  // namespace

int DevicePageRules::stopIndex(const QVariantList& stops, double limitGB) const {
  // Inside the class the bare name would find this method and not the free function, hence
  // `views::` here and below.
  return static_cast<int>(views::stopIndex(stopsOf(stops), static_cast<int64_t>(limitGB)));
}

double DevicePageRules::snap(const QVariantList& stops, double value, double limitGB) const {
  return static_cast<double>(views::snap(stopsOf(stops), value, static_cast<int64_t>(limitGB)));
}

int DevicePageRules::sliderTop(const QVariantList& stops) const {
  return static_cast<int>(views::sliderTop(stopsOf(stops)));
}

QString DevicePageRules::limitText(double gigabytes) const {
  return QString::fromStdString(views::limitText(static_cast<int64_t>(gigabytes)));
}

QString DevicePageRules::usageLine(double used, double limitGB, double free) const {
  // Same guard as in diskOf: zero, negative and NaN amounts become 0 bytes.
  const auto bytes = [](double v) { return v > 0 ? static_cast<uint64_t>(v) : uint64_t{0}; };
  // The limit is in decimal gigabytes, the other two already in bytes: a limit of 50 goes in as
  // 50,000,000,000.
  return QString::fromStdString(storageUsageLine(bytes(used), bytes(limitGB * 1e9), bytes(free)));
}

QString DevicePageRules::defaultDiskTitle(const QVariantMap& disk) const {
  return QString::fromStdString(views::defaultDiskTitle(diskOf(disk)));
}

QString DevicePageRules::defaultDiskCaption(const QVariantMap& disk, const QString& homeDisk) const {
  return QString::fromStdString(views::defaultDiskCaption(diskOf(disk), homeDisk.toStdString()));
}

QString DevicePageRules::outcomeTone(const QVariant& outcome) const {
  const auto o = outcomeOf(outcome);
  // Without an outcome the tone is that of Done.
  return QString::fromUtf8(toneName(views::outcomeTone(o ? o->kind() : SettingsOutcome::Done)));
}

QVariantList DevicePageRules::listedDrives(const QVariantList& drives, const QString& filter) const {
  if (filter.isEmpty()) return drives;
  QVariantList listed;
  for (const QVariant& drive : drives)
    if (drive.toMap().value("name").toString().contains(filter, Qt::CaseInsensitive)) listed.push_back(drive);
  return listed;
}

QString DevicePageRules::loginCaption(const QString& login, bool effectiveOn) const {
  return QString::fromStdString(views::loginCaption(loginOf(login), effectiveOn));
}

QVariant DevicePageRules::lastNotice(const QVariant& outcome, const QVariant& saveError) const {
  std::optional<std::string> error;
  // Tested by exact type because toString() on null gives an empty string, which would then count
  // as a save error.
  if (saveError.metaType() == QMetaType::fromType<QString>()) error = saveError.toString().toStdString();
  const auto notice = generalLastNotice(outcomeOf(outcome), error);
  // A null pointer variant reaches QML as null, where a default QVariant would be undefined.
  return notice ? QVariant(QString::fromStdString(*notice)) : QVariant::fromValue(nullptr);
}

QVariantMap DevicePageRules::signOutThisDeviceQuestion(double uploading) const {
  return confirmFields(views::signOutThisDeviceQuestion(static_cast<int64_t>(uploading)));
}

QVariantMap DevicePageRules::signOutOtherDeviceQuestion(const QString& name) const {
  return confirmFields(views::signOutOtherDeviceQuestion(name.toStdString()));
}

QVariantMap DevicePageRules::removeDeviceQuestion(const QString& name, bool thisDevice) const {
  return confirmFields(views::removeDeviceQuestion(name.toStdString(), thisDevice));
}

}  // namespace pelk::app::views
