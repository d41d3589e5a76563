/*
 * Keeps the settings page's view of the machine current: network path, start at login, local disks
 * and permission for notices. It reaches the outside through a bundle of replaceable functions,
 * and the second half builds the real ones. Slow questions are asked on a worker and their answers
 * posted back to the service's own thread, where state is written and the change announced. Most
 * pieces may be empty, and what depends on an empty one is skipped.
 */
#include "app/views/settings/live/live_settings_service.h"

#include <QPointer>

#include "app/account/gateway_dispatch.h"
#include "app/models/finder_extension_model.h"
#include "app/spine/mounting/drives.h"
#include "app/views/tray/cache_model.h"
#include "app/views/tray/devices_model.h"
#include "platform/desktop/network_path_watcher.h"
#include "platform/desktop/notices.h"

namespace pelk::app::views {

LiveSettingsService::LiveSettingsService(LiveSettingsPieces pieces, QObject* parent)
    : QObject(parent), pieces_(std::move(pieces)), log_(desktop::appLogger("settings")) {
  if (pieces_.watchPath) {
    // The watcher may outlive this service and still hold the callback, so it goes through a
    // QPointer that turns null when the service is destroyed.
    QPointer<LiveSettingsService> self(this);
    pieces_.watchPath([self](bool satisfied) {
      if (self) self->pathChanged(satisfied);
    });
  }
  refreshDeviceState();
}

// Waits for workers that still hold a ticket, since they post to this object by raw pointer. A
// slow login or notices question therefore delays destruction.
LiveSettingsService::~LiveSettingsService() { work_.close(); }

// Acts on a change of state only. Repeated losses return early, so the offline time stays that of
// the first: lost at 10:00 and reported lost again at 10:05 still reads 10:00. The time is set
// before the signal so listeners see both together.
void LiveSettingsService::pathChanged(bool satisfied) {
  if (satisfied) {
    if (online_) return;
    online_ = true;
  } else {
    if (!online_) return;
    offline_since_ = pieces_.now();
    online_ = false;
  }
  emit changed();
}

// Starts up to three independent reads. The disks are listed at once on the calling thread; the
// other two finish later in either order, each with its own signal.
void LiveSettingsService::refreshDeviceState() {
  QPointer<LiveSettingsService> self(this);
  if (pieces_.loginStatus) {
    // The ticket travels in the worker's lambda to keep the service alive until the post is made.
    // The question is copied in as well, so the worker reads no member.
    if (auto ticket = work_.enter())
      account::runOnWorker([self, ticket, ask = pieces_.loginStatus, context = this] {
        const spine::HandleStatus status = ask();
        // The service may have gone meanwhile: its context is only posted to while it is there,
        // which its destructor waits for.
        account::postTo(context, [self, status] {
          if (!self) return;
          // Each answer is told, changed or not: it is the read a watcher waits for.
          self->login_ = status == spine::HandleStatus::enabled ? LoginState::on : LoginState::off;
          emit self->changed();
        });
        (void)ticket;
      });
  }
  if (pieces_.disks) {
    LocalDisks::Listing listing = pieces_.disks(pieces_.cacheRoot ? pieces_.cacheRoot() : std::nullopt);
    // Signals only on a difference, unlike the two worker reads, so refreshing with the same disks
    // causes no redraw.
    if (!(listing == disks_)) {
      disks_ = std::move(listing);
      emit changed();
    }
  }
  if (pieces_.notificationsAllowed) {
    if (auto ticket = work_.enter())
      account::runOnWorker([self, ticket, ask = pieces_.notificationsAllowed, context = this] {
        const bool allowed = ask();
        account::postTo(context, [self, allowed] {
          // Checked again here because the service may be destroyed between the post and its
          // delivery.
          if (!self) return;
          self->notifications_allowed_ = allowed;
          emit self->changed();
        });
        (void)ticket;
      });
  }
}

void LiveSettingsService::refresh() {
  // Walks pointers to the pieces, which avoids copying the functions; an empty one is passed over.
  for (const auto* step :
       {&pieces_.refreshCache, &pieces_.refreshDrives, &pieces_.refreshDevices, &pieces_.refreshFinder})
    if (*step) (*step)();
  refreshDeviceState();
  if (pieces_.refreshStores) pieces_.refreshStores();
}

std::function<void(std::function<void(bool)>)> LiveSettingsPieces::pathFrom(desktop::NetworkPathWatcher* path) {
  QPointer<desktop::NetworkPathWatcher> watcher(path);
  return [watcher](std::function<void(bool)> report) {
    if (!watcher) return;
    // The watcher is its own context object, so the connection lasts as long as it does and the
    // reporter must cope with its listener being gone.
    QObject::connect(watcher, &desktop::NetworkPathWatcher::changed, watcher,
                     [report](bool satisfied, const QStringList&) { report(satisfied); });
    // The watcher tells changes only; the path it holds now is the first report.
    QMetaObject::invokeMethod(watcher, [watcher, report] {
      if (watcher) report(watcher->path().satisfied);
    }, Qt::QueuedConnection);
  };
}

std::function<spine::HandleStatus()> LiveSettingsPieces::loginUnder(spine::AgentManager agents) {
  return [agents] { return spine::handleStatus(agents, LiveSettingsService::kLoginUnit); };
}

std::function<bool()> LiveSettingsPieces::noticesOn(QDBusConnection bus) {
  // The notices object is made anew for each question, on the thread that asks, and only the bus
  // connection is kept.
  return [bus] {
    desktop::DesktopNotices notices(bus);
    return notices.authorised();
  };
}

LiveSettingsPieces LiveSettingsPieces::live(CacheModel* cache, mounting::Drives* drives, DevicesModel* devices,
                                            models::FinderExtensionModel* finder, desktop::NetworkPathWatcher* path,
                                            spine::AgentManager agents, QDBusConnection bus,
                                            std::optional<std::string> container) {
  LiveSettingsPieces p;
  p.watchPath = pathFrom(path);
  // The closures hold weak pointers because these models are owned elsewhere and may go first; a
  // refresh then does nothing.
  QPointer<CacheModel> weakCache(cache);
  QPointer<mounting::Drives> weakDrives(drives);
  QPointer<DevicesModel> weakDevices(devices);
  QPointer<models::FinderExtensionModel> weakFinder(finder);
  p.refreshCache = [weakCache] {
    if (weakCache) weakCache->refresh();
  };
  p.refreshDrives = [weakDrives] {
    if (weakDrives) weakDrives->refresh();
  };
  p.refreshDevices = [weakDevices] {
    if (weakDevices) weakDevices->refresh();
  };
  p.refreshFinder = [weakFinder] {
    if (weakFinder) weakFinder->refresh();
  };
  // A cache that is gone and one without a root look the same to the disk listing: nullopt.
  p.cacheRoot = [weakCache]() -> std::optional<std::string> { return weakCache ? weakCache->root() : std::nullopt; };
  p.loginStatus = loginUnder(std::move(agents));
  p.notificationsAllowed = noticesOn(std::move(bus));
  // The probe is built once and shared by later listings, while the root is passed in afresh each
  // time.
  p.disks = [probe = LocalDisksProbe::live(std::move(container))](const std::optional<std::string>& root) {
    return LocalDisks::list(root, probe);
  };
  return p;
}

}  // namespace pelk::app::views
