/*
 * Translates the settings snapshot into maps and lists for QML, and carries out two actions:
 * choosing the appearance and picking the default disk. Each getter calls `pieces_.snapshot()`
 * again and builds its value anew, so nothing here can go stale between two snapshots. `snapshot`
 * and `now` are called without a check and must be set; `service`, `defaults` and `homeDisk` may
 * be absent. The appearance lives in the defaults and not in the snapshot, which is why it has its
 * own change signal.
 */
#include "app/views/settings/device/device_pages_live.h"

#include <QJSEngine>
#include <QPointer>
#include <QTimer>

#include "app/views/settings/device/model/app_appearance.h"
#include "app/views/settings/device/model/general_page_lines.h"
#include "app/views/settings/device/model/storage_page_lines.h"
#include "app/views/settings/device/model/updates_row.h"
#include "app/services/settings/model/device_kind.h"
#include "app/services/settings/settings_call.h"
#include "app/services/settings/settings_service.h"
#include "app/services/settings/model/device_tile.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Absent becomes null and not an empty string, so a page can tell "no error" from an error without
// text. optionalBool likewise keeps unknown apart from false.
QVariant optionalText(const std::optional<std::string>& s) { return s ? QVariant(q(*s)) : QVariant::fromValue(nullptr); }
QVariant optionalBool(const std::optional<bool>& b) { return b ? QVariant(*b) : QVariant::fromValue(nullptr); }

// These names are what QML compares and what loginOf in device_page_rules.cc reads back; renaming
// one here alone would make it read as off there.
const char* loginName(DeviceSettingsState::Login login) {
  switch (login) {
    case DeviceSettingsState::Login::on:
      return "on";
    case DeviceSettingsState::Login::offInSystem:
      return "offInSystem";
    case DeviceSettingsState::Login::needsApproval:
      return "needsApproval";
    case DeviceSettingsState::Login::off:
      break;
  }
  return "off";
}

// `name`, `free`, `isInternal` and `connected` are the keys diskOf in device_page_rules.cc looks
// up, so a page can hand this map straight back to the rules. `free` goes as a double, exact up to
// 2^53 bytes.
QVariantMap diskMap(const DiskChoice& disk) {
  return {{"name", q(disk.name)},
          {"free", static_cast<double>(disk.free)},
          {"isInternal", disk.isInternal},
          {"connected", disk.connected},
          {"text", q(diskText(disk))}};
}

// Off the listed cases the row has no control, so "none" is also the fallback.
const char* controlName(UpdatesRow::Control control) {
  switch (control) {
    case UpdatesRow::Control::checkNow:
      return "checkNow";
    case UpdatesRow::Control::update:
      return "update";
    case UpdatesRow::Control::tryAgain:
      return "tryAgain";
    case UpdatesRow::Control::spinner:
      return "spinner";
    case UpdatesRow::Control::none:
      break;
  }
  return "none";
}

}  // namespace

DevicePagesLive::DevicePagesLive(DevicePagesPieces pieces, QObject* parent) : QObject(parent), pieces_(std::move(pieces)) {}

QVariantMap DevicePagesLive::context() const {
  const SettingsContext& c = pieces_.snapshot().context;
  return {{"signedIn", c.signedIn}, {"online", c.online}, {"role", q(std::string(rawValue(c.role)))},
          {"orgName", q(c.orgName)}};
}

QVariantMap DevicePagesLive::general() const {
  const DeviceSettingsState& d = pieces_.snapshot().device;
  // Two lists from two fields: the kinds switched on, as bare names, and the kinds to show with
  // their titles, in the snapshot's order. A page matches them by the raw name.
  QVariantList on, kinds;
  for (NotificationKind kind : d.categoriesOn) on.push_back(q(std::string(rawValue(kind))));
  for (NotificationKind kind : d.kinds)
    kinds.push_back(QVariantMap{{"kind", q(std::string(rawValue(kind)))}, {"title", q(notificationTitle(kind))}});
  return {{"loading", d.loading},
          {"login", QString::fromLatin1(loginName(d.login))},
          {"notificationsAllowed", optionalBool(d.notificationsAllowed)},
          {"categoriesOn", on},
          {"kinds", kinds},
          {"finderExtensionOn", optionalBool(d.finderExtensionOn)},
          {"saveError", optionalText(d.saveError)}};
}

QVariantMap DevicePagesLive::storage() const {
  const StorageState& s = pieces_.snapshot().storage;
  QVariantList disks, stops, drives;
  for (const DiskChoice& disk : s.disks) disks.push_back(diskMap(disk));
  // Sent as doubles, the number type QML has; stopsOf turns them back into integers when the page
  // calls a rule with them.
  for (int64_t stop : s.stops) stops.push_back(static_cast<double>(stop));
  for (const StorageState::DriveLocation& drive : s.drives)
    drives.push_back(QVariantMap{{"id", q(drive.id)},
                                 {"name", q(drive.name)},
                                 {"disk", optionalText(drive.disk)},
                                 {"caption", q(driveLocationCaption(drive.disk.value_or(""), drive.disk.has_value()))}});
  // Asked for on each read, so a changed name shows at the next `changed`. An absent function and
  // an empty answer both lead to kThisDevice below.
  const std::string home = pieces_.homeDisk ? pieces_.homeDisk() : std::string();
  return {{"measuring", s.measuring},
          {"error", optionalText(s.error)},
          {"takeOver", optionalText(s.takeOver)},
          {"defaultDisk", diskMap(s.defaultDisk)},
          {"disks", disks},
          {"someDisksExcluded", s.someDisksExcluded},
          {"used", static_cast<double>(s.used)},
          {"free", static_cast<double>(s.free)},
          {"stops", stops},
          {"limitGB", static_cast<double>(s.limitGB)},
          {"limitHeld", s.limitHeld},
          {"drives", drives},
          {"teamDefaultNote", optionalText(s.teamDefaultNote)},
          {"homeDisk", q(home.empty() ? std::string(kThisDevice) : home)}};
}

QVariantMap DevicePagesLive::updates() const {
  const SettingsData& data = pieces_.snapshot();
  // The row depends on the clock as well as on the snapshot, so two reads of the same snapshot can
  // differ; `now` is a piece so that a caller can fix the time.
  const UpdatesRow row = UpdatesRow::of(data.updates, data.context.online, pieces_.now());
  return {{"title", q(row.title)}, {"caption", q(row.caption)}, {"control", QString::fromLatin1(controlName(row.control))}};
}

QVariantMap DevicePagesLive::account() const {
  const AccountSettingsState& a = pieces_.snapshot().account;
  QVariantList devices;
  for (const AccountSettingsState::Device& d : a.devices) {
    // Drawn as the devices panel draws its tiles.
    DeviceTileValue tile;
    tile.name = d.name;
    // The tile serves just to work out the symbol and the two texts; it is dropped at the end of
    // each round.
    tile.kind = DeviceKind::forModel(d.model, d.name);
    tile.thisDevice = d.thisDevice;
    tile.line = d.line;
    devices.push_back(QVariantMap{{"id", q(d.id)},
                                  {"name", q(d.name)},
                                  {"thisDevice", d.thisDevice},
                                  {"signedIn", d.signedIn},
                                  {"symbol", q(tile.kind.symbol)},
                                  {"lineText", q(tile.lineText())},
                                  {"accessibleName", q(tile.accessibleName())}});
  }
  return {{"loading", a.loading},     {"error", optionalText(a.error)},   {"name", q(a.name)},
          {"email", q(a.email)},       {"devices", devices},               {"uploading", static_cast<double>(a.uploading)},
          {"leftNote", optionalText(a.leftNote)}};
}

QString DevicePagesLive::appearance() const {
  // Read from the defaults each time and not remembered, so without defaults this stays at the
  // default value even after a choice was applied.
  const AppAppearance stored = pieces_.defaults ? AppAppearance::stored(*pieces_.defaults) : AppAppearance{};
  return q(stored.text());
}

// The text must match exactly: "dark" is taken, while "Dark" returns before anything is stored,
// applied or signalled.
void DevicePagesLive::chooseAppearance(const QString& text) {
  const auto chosen = AppAppearance::fromText(text.toStdString());
  if (!chosen) return;
  // Stored first, so a look that is seen is also the one the next start applies.
  if (pieces_.defaults) (void)pieces_.defaults->set(AppAppearance::kKey, chosen->text());
  chosen->apply();
  // Comes after the store, since a binding that hears it calls appearance(), which reads the
  // stored value.
  emit appearanceChanged();
}

SettingsCall* DevicePagesLive::setDefaultDisk(const QString& name) {
  auto* call = new SettingsCall;
  // The call has no parent, so the JavaScript engine owns it and may collect it once the page lets
  // go of it.
  QJSEngine::setObjectOwnership(call, QJSEngine::JavaScriptOwnership);
  // The answer can arrive after the call was collected; the QPointer is null by then and the
  // answer is dropped, where a raw pointer would dangle.
  QPointer<SettingsCall> kept(call);
  const auto answer = [kept](const SettingsOutcome& outcome) {
    if (kept) kept->answer(outcome);
  };
  const StorageState& s = pieces_.snapshot().storage;
  // The first disk whose name matches exactly, letter case included, is sent whole. Without a
  // service no disk can match, so that case ends in the refusal below too.
  for (const DiskChoice& disk : s.disks)
    if (q(disk.name) == name && pieces_.service) {
      pieces_.service->setDefaultDisk(disk, answer);
      return call;
    }
  // Answered later, as the service answers, so the page's handler is in place.
  const SettingsOutcome refused = SettingsOutcome::failed("PELK DRIVE can\u2019t tell where " + name.toStdString() +
                                                          " is mounted. Nothing changed.");
  // `call` as the context cancels the timer if the object is deleted first. Both captures are
  // copies because the locals are gone when it fires.
  QTimer::singleShot(0, call, [answer, refused] { answer(refused); });
  return call;
}

}  // namespace pelk::app::views
