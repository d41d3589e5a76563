/*
 * Turns a scene name into a settings snapshot and serves it to the device pages. The name's prefix
 * picks a family, whose helper fills in ordinary values, and the exact name then changes the few
 * fields that set the scene apart. The pages object reads the snapshot through a callback, so a
 * new scene replaces the snapshot and emits one signal. Calls, scripted answers and the soon set
 * go to the scripted service, which the scene shares with the pages.
 */
#include "app/views/settings/device/testing/device_pages_scene.h"

#include <chrono>
#include <ctime>

namespace pelk::app::views::testing {
namespace {

constexpr uint64_t kGB = 1'000'000'000;

// The path is built from `d.name`, since `name` has been moved from by then. disk("Backup", false,
// true, 900) gives /media/Backup with 900,000,000,000 bytes free.
DiskChoice disk(std::string name, bool internal, bool connected, uint64_t freeGB) {
  DiskChoice d;
  d.name = std::move(name);
  d.isInternal = internal;
  d.connected = connected;
  d.free = freeGB * kGB;
  d.path = internal ? "/" : "/media/" + d.name;
  return d;
}

// Noon of the day before today, in the process's time zone: "Yesterday" whatever the hour now.
std::chrono::system_clock::time_point yesterdayNoon() {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_hour = 0;
  day.tm_min = 0;
  day.tm_sec = 0;
  // Minus one lets mktime work out whether daylight saving holds at midnight; the flag localtime_r
  // filled in is for the present hour, which may differ on a changeover day.
  day.tm_isdst = -1;
  // At 09:30 on 5 May this is midnight of 5 May less 12 hours, so 12:00 on 4 May; a one-hour clock
  // change in between still leaves it on the day before.
  return std::chrono::system_clock::from_time_t(std::mktime(&day)) - std::chrono::hours(12);
}

void signedIn(SettingsData& data, bool online = true) {
  data.context.signedIn = true;
  data.context.online = online;
  data.context.role = TeamRole::admin;
  data.context.orgName = "Northwind Studio";
  data.context.myName = "Ana Lima";
}

void general(SettingsData& data) {
  DeviceSettingsState& d = data.device;
  d.login = DeviceSettingsState::Login::off;
  d.notificationsAllowed = true;
  d.kinds = {NotificationKind::deviceWantsToJoin, NotificationKind::saveLanded, NotificationKind::lowOnRoom};
  d.categoriesOn = {NotificationKind::deviceWantsToJoin, NotificationKind::saveLanded};
  d.finderExtensionOn = true;
}

void storage(SettingsData& data) {
  StorageState& s = data.storage;
  s.disks = {disk("Home", true, true, 120), disk("Backup", false, true, 900), disk("Travel", false, false, 0)};
  s.defaultDisk = s.disks[0];
  s.used = 12 * kGB;
  s.free = 120 * kGB;
  s.stops = {10, 20, 50};
  s.limitGB = 30;
  s.drives = {{"d1", "Work", std::nullopt}, {"d2", "Design", "Backup"}, {"d3", "Archive", std::nullopt}};
}

void account(SettingsData& data) {
  AccountSettingsState& a = data.account;
  a.name = "Ana Lima";
  a.email = "ana@northwind.test";
  a.devices = {{"dev_me", "Ana's Laptop", true, "approved", std::nullopt, true},
               {"dev_studio", "Studio Mac mini", false, "last seen 2 days ago", std::nullopt, true},
               {"dev_old", "Edit Bay", false, "Approved", std::nullopt, false}};
}

}  // namespace

DevicePagesScene::DevicePagesScene(QObject* parent)
    : QObject(parent),
      defaults_(std::make_unique<desktop::Defaults>(dir_.filePath(QStringLiteral("defaults.json")).toStdString())),
      service_(std::make_unique<ScriptedDeviceService>()) {
  // The pages get raw pointers to the service and defaults. `pages_` is declared after both, so it
  // is destroyed before them. The snapshot callback returns a reference to `data_`, so it gives
  // whatever scene is current.
  pages_ = std::make_unique<DevicePagesLive>(
      DevicePagesPieces{[this]() -> const SettingsData& { return data_; }, service_.get(), defaults_.get(),
                        [this] { return homeDisk_.toStdString(); }},
      nullptr);
  connect(this, &DevicePagesScene::sceneChanged, pages_.get(), &DevicePagesLive::changed);
}

void DevicePagesScene::setScene(const QString& scene) {
  scene_ = scene;
  // Replaced before the signal, so that listeners reading `data_` when it fires find the new
  // scene.
  data_ = dataOf(scene);
  emit sceneChanged();
}

// Starts from a fresh snapshot, so nothing carries over from the scene before. An unknown ending
// gives the plain family, and a name of no family gives just the signed-in context.
SettingsData DevicePagesScene::dataOf(const QString& scene) {
  SettingsData data;
  if (scene != QLatin1String("signedOut") && scene != QLatin1String("generalLoading")) signedIn(data);
  if (scene.startsWith(QLatin1String("general"))) {
    general(data);
    if (scene == QLatin1String("generalLoading")) {
      data.device.loading = true;
      // Emptied rather than set false: general() has filled them in, and a value not yet read must
      // stay distinct from one that is off.
      data.device.notificationsAllowed.reset();
      data.device.finderExtensionOn.reset();
    } else if (scene == QLatin1String("generalOff")) {
      data.device.notificationsAllowed = false;
      data.device.finderExtensionOn = false;
      data.device.login = DeviceSettingsState::Login::on;
      data.device.saveError = "The notice switches couldn\u2019t be read. Nothing was changed.";
    }
  } else if (scene.startsWith(QLatin1String("storage"))) {
    storage(data);
    StorageState& s = data.storage;
    if (scene == QLatin1String("storageAway")) {
      s.defaultDisk = s.disks[2];
      s.someDisksExcluded = true;
      s.limitHeld = true;
      s.error = "This device\u2019s copy of PELK DRIVE is used by another session.";
      s.takeOver = "Use this copy";
    } else if (scene == QLatin1String("storageManyDrives")) {
      const char* names[] = {"Work", "Design", "Archive", "Clients", "Finance", "Photos", "Video", "Legal", "Press"};
      s.drives.clear();
      // The bound 9 is the length of `names`, and the two must change together; the ids run from
      // m0 to m8.
      for (int i = 0; i < 9; ++i) s.drives.push_back({"m" + std::to_string(i), names[i], std::nullopt});
    } else if (scene == QLatin1String("storageOneStop")) {
      s.stops = {2};
      s.limitGB = 2;
    }
  } else if (scene.startsWith(QLatin1String("updates"))) {
    if (scene == QLatin1String("updatesUpToDate")) data.updates.value = UpdatesState::UpToDate{"1.4.0", yesterdayNoon()};
    if (scene == QLatin1String("updatesReady") || scene == QLatin1String("updatesOffline"))
      data.updates.value = UpdatesState::Ready{"1.5.0"};
    if (scene == QLatin1String("updatesChecking")) data.updates.value = UpdatesState::Checking{};
    // The updater's own line: a copy with its feed set, and one with none.
    if (scene == QLatin1String("updatesSays")) data.updates.value = UpdatesState::Says{"Ready. Last checked: never"};
    if (scene == QLatin1String("updatesNoFeed"))
      data.updates.value = UpdatesState::Says{"Updates are off: no update feed is set for this copy", false};
    // Separate ifs rather than a chain, because updatesOffline needs two of them: the Ready value
    // above and the lost connection here.
    if (scene == QLatin1String("updatesOffline")) data.context.online = false;
  } else if (scene.startsWith(QLatin1String("account")) || scene == QLatin1String("signedOut")) {
    // signedOut comes here too: it has the account's name and devices although signedIn() was
    // skipped for it.
    account(data);
    if (scene == QLatin1String("accountUploading")) data.account.uploading = 3;
    if (scene == QLatin1String("accountLoading")) {
      data.account.loading = true;
      data.account.devices.clear();
    }
    if (scene == QLatin1String("accountNoDevices")) data.account.devices.clear();
    if (scene == QLatin1String("accountOffline")) data.context.online = false;
    if (scene == QLatin1String("accountError")) data.account.error = "Your account couldn\u2019t be read.";
    if (scene == QLatin1String("signedOut")) data.account.leftNote = "Signed out of this device.";
  }
  return data;
}

QStringList DevicePagesScene::calls() const {
  QStringList out;
  for (const std::string& call : service_->calls) out << QString::fromStdString(call);
  return out;
}

void DevicePagesScene::answerNext(const QString& name, const QString& kind, const QString& sentence) {
  static const std::pair<const char*, SettingsOutcome::Kind> kinds[] = {
      {"done", SettingsOutcome::Done},     {"started", SettingsOutcome::Started},
      {"notAvailableYet", SettingsOutcome::NotAvailableYet}, {"offline", SettingsOutcome::Offline},
      {"failed", SettingsOutcome::Failed}, {"conflict", SettingsOutcome::Conflict}};
  // A word outside the table matches nothing and leaves any earlier answer in place. Answers are
  // keyed by the bare action name, so "setDefaultDisk" is found and "setDefaultDisk Backup" is
  // not.
  for (const auto& [word, k] : kinds)
    if (kind == QLatin1String(word)) service_->answers[name.toStdString()] = SettingsOutcome(k, sentence.toStdString());
}

void DevicePagesScene::setSoon(const QStringList& soon) {
  service_->soonSet.clear();
  for (const QString& raw : soon)
    if (auto s = settingsSoonFromRaw(raw.toStdString())) service_->soonSet.insert(*s);
  // Emitted on the service's behalf, since changing its public set directly tells no listener.
  emit service_->soonChanged();
}

}  // namespace pelk::app::views::testing
