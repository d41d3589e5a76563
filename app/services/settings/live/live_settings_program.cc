/*
 * Wires the application's models into the pieces that the live settings service works with.
 * joinProgram fills them with values and callbacks: the callbacks read the models when called, so
 * lists, sizes and the session are current at that moment, while the environment and the container
 * path are fixed when joinProgram runs. The callbacks over models hold them by QPointer and fall
 * back to an empty result, zero or no action once a model is gone. The drive lists for the stores
 * and for the drive actions both come from listed, which adds the socket paths.
 */
#include "app/services/settings/live/live_settings_program.h"

#include <QPointer>

#include <cstdlib>

#include "app/account/account_model.h"
#include "app/account/keychain_secrets.h"
#include "app/models/finder_extension_model.h"
#include "app/models/transfers.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/tokens/safeguards.h"
#include "app/updates/update_controller.h"
#include "app/models/cache_model.h"
#include "app/models/devices_model.h"
#include "platform/desktop/file_manager.h"

namespace pelk::app::views {
namespace {

std::string environment(const char* name) {
  // getenv gives null for an unset variable, and a std::string must not be built from null. Unset
  // and empty therefore look the same to the callers.
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Each listed drive with the socket it answers on, in the list's order.
template <typename Drive, typename Make>
std::vector<Drive> listed(const QPointer<mounting::Drives>& drives, const std::optional<std::string>& container,
                          Make make) {
  std::vector<Drive> out;
  // A missing Drives model gives the same empty list as a model with no mounts.
  if (!drives) return out;
  for (mounting::DriveMount* m : drives->mounts()) {
    // Without a container a drive is still listed, only with no socket. With the container "/c"
    // and the socket name "d.sock" the path is "/c/d.sock".
    std::optional<std::string> socket;
    if (container) socket = *container + "/" + m->socketName();
    out.push_back(make(*m, std::move(socket)));
  }
  return out;
}

}  // namespace

void joinProgram(LiveSettingsPieces& pieces, const SettingsProgramModels& models) {
  // A QPointer turns null when its QObject is destroyed. The callbacks copy these locals instead
  // of reaching through models, which is a reference to the caller's struct and need not outlast
  // this call.
  QPointer<mounting::Drives> drives(models.drives);
  QPointer<CacheModel> cache(models.cache);
  QPointer<DevicesModel> devices(models.devices);
  QPointer<models::Transfers> transfers(models.transfers);
  QPointer<account::AccountModel> accountModel(models.account);
  QPointer<spine::Safeguards> safeguards(models.safeguards);
  QPointer<updates::UpdateController> updates(models.updates);
  const std::optional<std::string> container = models.container;

  pieces.defaults = models.defaults;
  pieces.checkForUpdates = [updates] {
    if (updates) updates->checkForUpdates();
  };
  pieces.signIn = [accountModel] {
    if (accountModel) accountModel->signIn(std::optional<std::string>());
  };

  LiveStorePieces stores;
  stores.drives = [drives, container] {
    return listed<StoreDrive>(drives, container, [](mounting::DriveMount& m, std::optional<std::string> socket) {
      return StoreDrive{m.id(), m.name(), std::move(socket)};
    });
  };
  stores.perDrive = [cache]() -> std::optional<std::map<std::string, models::DriveSpace>> {
    // A missing cache gives nullopt, which callers can tell apart from an empty map.
    return cache ? cache->perDrive() : std::nullopt;
  };
  stores.homeVolume = [cache] { return cache ? cache->volume() : std::string(); };
  pieces.stores = std::move(stores);

  LiveDevicePieces device;
  device.setLogin = LiveDevicePieces::loginUnit(models.agents);
  // The three variables are read once, here, so a later change to the environment does not reach
  // the device pieces.
  device.desktop = environment("XDG_CURRENT_DESKTOP");
  device.searchPath = environment("PATH");
  device.home = environment("HOME");
  device.run = LiveDevicePieces::detached();
  device.finder = models.finder;
  // Built from the mounts at each call, so a drive that is mounted later is included.
  device.drives = [drives] {
    std::vector<std::string> ids;
    if (drives)
      for (mounting::DriveMount* m : drives->mounts()) ids.push_back(m->id());
    return ids;
  };
  device.defaults = models.defaults;
  device.cache = models.cache;
  device.safeguards = models.safeguards;
  // Zero stands both for nothing owed and for a missing transfers model.
  device.owedBytes = [transfers]() -> uint64_t { return transfers ? transfers->owedBytes() : 0; };
  pieces.device = std::move(device);

  LiveControlPieces control;
  // The session has two sources: vault loads the stored one from the keychain at each call, while
  // signedIn below asks the account model for its current one.
  control.vault = [] { return account::SignedIn::load(account::KeychainSecrets()); };
  control.signedIn = [accountModel]() -> std::optional<account::SignedIn> {
    return accountModel ? accountModel->currentSession() : std::nullopt;
  };
  control.drives = [drives] {
    std::vector<ListedDrive> out;
    if (drives)
      for (mounting::DriveMount* m : drives->mounts()) out.push_back({m->id(), m->name()});
    return out;
  };
  control.fresh = models.fresh;
  // Copied, not moved: the drive actions take the same control pieces at the end of this function,
  // and a move here would leave them emptied ones.
  pieces.control = control;

  SignOutPieces signOut;
  // Finds this device in the devices list by the ID in its own config. A missing model, config or
  // ID gives nullopt, and so does an ID that the list does not hold.
  signOut.thisDevice = [devices]() -> std::optional<account::ControlPlane::Device> {
    if (!devices) return std::nullopt;
    const auto& config = devices->config();
    if (!config || !config->deviceID) return std::nullopt;
    for (const auto& d : devices->devices())
      if (d.id == *config->deviceID) return d;
    return std::nullopt;
  };
  signOut.unprompted = [safeguards](spine::Safeguard::Action action) {
    if (safeguards) safeguards->unprompted(action);
  };
  signOut.signOut = [devices](const account::ControlPlane::Device& d, const spine::SafeguardAnswer& token) {
    if (devices) devices->signOutDevice(d, token);
  };
  pieces.signOut = std::move(signOut);

  DriveActionPieces actions;
  actions.drives = [drives, container] {
    return listed<ActionDrive>(drives, container, [](mounting::DriveMount& m, std::optional<std::string> socket) {
      // The mount goes out as a QPointer, so an action that still holds it after the mount is
      // destroyed finds null instead of a dangling pointer.
      return ActionDrive{m.id(), m.name(), std::move(socket), QPointer<mounting::SmbMount>(&m.smb())};
    });
  };
  actions.defaults = models.defaults;
  // Three cases give nullopt: no cache, a cache without per-drive figures, and figures that lack
  // this drive. A default DriveSpace in their place would read as real figures.
  actions.space = [cache](const std::string& drive) -> std::optional<models::DriveSpace> {
    if (!cache || !cache->perDrive()) return std::nullopt;
    auto found = cache->perDrive()->find(drive);
    if (found == cache->perDrive()->end()) return std::nullopt;
    return found->second;
  };
  actions.freeableBytes = [cache]() -> uint64_t { return cache ? cache->freeableBytes() : 0; };
  actions.keptOfflineBytes = [cache]() -> uint64_t { return cache ? cache->keptOfflineBytes() : 0; };
  actions.ask = [safeguards](spine::Safeguard::Kind kind, spine::Safeguard::Action action,
                             spine::Safeguards::Question question) {
    if (safeguards) safeguards->ask(kind, action, std::move(question));
  };
  actions.clearDrive = [cache](const std::string& drive, const spine::SafeguardAnswer& token) {
    if (cache) cache->clear(drive, spine::Safeguard::Action::clearCache, token);
  };
  actions.unprompted = signOut.unprompted;
  actions.refreshDrives = [drives] {
    if (drives) drives->refresh();
  };
  // The application's shared client outlives every settings service; it is not owned here.
  if (models.fleet) actions.fleet = std::shared_ptr<const DaemonRequesting>(std::shared_ptr<void>(), models.fleet);
  // This callback shares ownership of the file manager, unlike the weakly held models, so the
  // pointer stays valid for as long as the callback exists. Only the folder is used; the other two
  // arguments are ignored.
  actions.show = [files = models.files](const std::string& root, const DriveActionPieces::Report&, const std::string&) {
    if (files) files->showFolder(root);
  };
  // This is the last use of control, so it can be moved.
  actions.control = std::move(control);
  pieces.driveActions = std::move(actions);
}

}  // namespace pelk::app::views
