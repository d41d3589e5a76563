/*
 * Snapshots the trash model at each of its announcements and signals only when the snapshot
 * differs from the last.
 */
#include "app/views/main-window/drive_trash_live.h"

#include "app/views/main-window/drive_trashes.h"

namespace pelk::app::views {

MWTrash mwTrashOf(const models::TrashModel& model) {
  MWTrash trash;
  trash.rows = model.rows();
  trash.note = model.note();
  trash.window = model.window();
  trash.summary = model.summary();
  trash.restoring = model.restoring();
  trash.landed = model.landed();
  trash.refused = model.refused();
  trash.more = model.more();
  return trash;
}

DriveTrashLive::DriveTrashLive(models::TrashModel* model, QObject* parent) : QObject(parent), model_(model) {
  if (model) watchTrash(model, this, [this] { publish(); });
  // Filled without a signal; a null model leaves the default value.
  if (model) trash_ = MWTrashValue(mwTrashOf(*model));
}

void DriveTrashLive::publish() {
  MWTrashValue next(model_ ? mwTrashOf(*model_) : MWTrash{});
  if (next == trash_) return;
  // Stored before the signal, so a slot reading `trash` gets the new state.
  trash_ = std::move(next);
  emit trashChanged();
}

void DriveTrashLive::restore(const TrashRowValue& row) {
  if (model_) model_->restore(row.value());
}

void DriveTrashLive::shown() {
  // What the reload changes reaches the page through `publish`.
  if (model_) model_->reload();
}

}  // namespace pelk::app::views
