#include "app/views/main-window/drive_trashes.h"

#include <QTimer>

#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::views {

using models::TrashModel;

DriveTrashPieces DriveTrashPieces::live() {
  DriveTrashPieces pieces;
  pieces.clientFor = [](const std::string& socket) -> Client {
    return std::make_shared<DaemonClient>(socket, kTrashRequestSeconds);
  };
  return pieces;
}

std::vector<QMetaObject::Connection> watchTrash(TrashModel* model, QObject* context, std::function<void()> changed) {
  std::vector<QMetaObject::Connection> relays;
  for (auto announcement : {&TrashModel::rowsChanged, &TrashModel::noteChanged, &TrashModel::landedChanged,
                            &TrashModel::restoringChanged, &TrashModel::windowChanged, &TrashModel::inTrashChanged,
                            &TrashModel::refusedChanged, &TrashModel::moreChanged}) {
    relays.push_back(QObject::connect(model, announcement, context, changed));
  }
  return relays;
}

DriveTrashes::DriveTrashes(DriveTrashPieces pieces, QObject* parent) : QObject(parent), pieces_(std::move(pieces)) {}

DriveTrashes::~DriveTrashes() {
  // The relays go before the models, so a model's last announcements reach nobody.
  for (auto& [drive, relays] : watching_) {
    for (const QMetaObject::Connection& relay : relays) disconnect(relay);
  }
}

TrashModel* DriveTrashes::model(const std::string& driveID, const std::string& socketPath) {
  if (auto at = models_.find(driveID); at != models_.end()) return at->second.get();

  auto made = std::make_unique<TrashModel>(pieces_.clientFor ? pieces_.clientFor(socketPath) : nullptr, pieces_.waits,
                                           pieces_.stamp);
  TrashModel* model = made.get();
  models_.emplace(driveID, std::move(made));

  // Every announcement of the model passed on; the relays end with this object.
  watching_.emplace(driveID, watchTrash(model, this, [this] { emit changed(); }));

  // The first load starts after the event that asked for the model, not inside it.
  QTimer::singleShot(0, model, [model] { model->reload(); });
  return model;
}

}  // namespace pelk::app::views
