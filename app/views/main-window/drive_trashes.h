// DriveTrashes: the main window's trash models, one per drive, each on a daemon client of that
// drive's own socket. A drive's model is made the first time the window asks for it and lives as
// long as the window's DriveTrashes; switching drives keeps every model made. Each model's change
// is announced again as this object's `changed`, so the window redraws whichever drive changed.
// A new model loads once, after the event that asked for it: never inside the update that wanted
// the model.
//
// Thread-safety: a GUI-thread object, like the models it keeps; their requests run on worker
// threads and their outcomes come back to the GUI thread by queued calls.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/models/gui_wait.h"
#include "app/models/trash_model.h"

namespace pelk::app::views {

// The limit of one request of a drive's trash client.
inline constexpr double kTrashRequestSeconds = 30;

struct DriveTrashPieces {
  using Client = models::TrashModel::Client;
  // A client of the drive's socket, one per drive.
  std::function<Client(const std::string& socket)> clientFor;
  // The waits of each model's loop.
  models::GuiWaits waits = models::liveGuiWaits();
  // The label a restore carries; none: this host's stamp.
  models::TrashModel::Stamp stamp;

  // DaemonClients of 30 seconds, live waits and this host's stamp.
  static DriveTrashPieces live();
};

// Runs `changed` on the GUI thread for each announcement of the model, once each, for as long as
// `context` and the model live.
std::vector<QMetaObject::Connection> watchTrash(models::TrashModel* model, QObject* context,
                                                std::function<void()> changed);

class DriveTrashes : public QObject {
  Q_OBJECT

 public:
  explicit DriveTrashes(DriveTrashPieces pieces = DriveTrashPieces::live(), QObject* parent = nullptr);
  ~DriveTrashes() override;

  // The drive's model, made on first use on a client of `socketPath`; a later call for the same
  // drive returns it and the path is not looked at again.
  models::TrashModel* model(const std::string& driveID, const std::string& socketPath);

 signals:
  // One of the models published a change.
  void changed();

 private:
  DriveTrashPieces pieces_;
  std::map<std::string, std::unique_ptr<models::TrashModel>> models_;
  // Which relays each model feeds: an entry exactly when `models_` holds the drive.
  std::map<std::string, std::vector<QMetaObject::Connection>> watching_;
};

}  // namespace pelk::app::views
