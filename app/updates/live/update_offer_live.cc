/*
 * Joins the offer model to the running application by filling its services with closures over the
 * state. For a reading, transfer rows and mounts are gathered into a plain snapshot, which
 * readWaitInputs takes along with the daemon client. restoreWake runs last, once the model has its
 * services.
 */
#include "app/updates/live/update_offer_live.h"

#include <QPointer>

#include "app/models/transfers.h"
#include "app/spine/mounting/drive_mount.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/smb_mount.h"
#include "app/spine/state/app_state.h"
#include "app/updates/safe_moment.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::updates {

std::shared_ptr<UpdateOfferModel> liveOfferModel(spine::AppState& state, std::function<void()> recheck) {
  UpdateOfferServices services;
  services.clock = UpdateClock::live(state.sleepWatcher());
  services.defaults = &state.defaults();
  // Guarded pointers, since the model may outlive either object; a null one leaves its part of the
  // snapshot empty. The cast below also gives null for an object of another type.
  QPointer<mounting::Drives> drives = state.drives();
  QPointer<models::Transfers> transfers = qobject_cast<models::Transfers*>(state.transfers());
  const DaemonRequesting* client = state.sharedClient();
  services.read = [drives, transfers, client](QObject* context, std::function<void(UpdateWaitReading)> done) {
    const auto snapshot = [drives, transfers] {
      WaitSnapshot s;
      if (transfers) {
        for (const auto& t : transfers->rows())
          s.rows.push_back({t.drive, t.fileID, t.size, t.owed, t.path, t.bytesPerSecond, t.landing.has_value()});
      }
      if (drives) {
        for (const auto* m : drives->mounts()) {
          // Unmounted drives are left out: two drives with one mounted give one entry.
          if (m->smb().mountPath()) s.mounts.push_back({m->name(), *m->smb().mountPath()});
        }
      }
      return s;
    };
    readWaitInputs(context, snapshot, client, HolderLookup{}, std::move(done));
  };
  services.log = [log = std::make_shared<desktop::AppLogger>(desktop::appLogger("update"))](const std::string& line) {
    log->info("%{public}s", line);
  };
  services.recheck = std::move(recheck);
  services.showWindow = [&state] {
    // Recorded first, so the request stands even when no openMainWindow is set.
    state.setMainWindowRequested(true);
    if (state.openMainWindow) state.openMainWindow();
    if (state.activate) state.activate();
  };
  auto model = std::make_shared<UpdateOfferModel>(std::move(services));
  model->restoreWake();
  return model;
}

}  // namespace pelk::app::updates
