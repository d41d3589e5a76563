// DriveTrashLive: one drive's trash page kept current. It turns the drive's trash model into the
// page's state (`trash`, an mwTrash) again on each of the model's changes, sends a row's restore
// to that same model, and reloads the model each time the page comes on screen.
//
// Thread-safety: a GUI-thread object; the model's requests run on its workers.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/models/trash_model.h"
#include "app/views/main-window/model/mw_trash.h"
#include "app/views/main-window/mw_trash_qml.h"

namespace pelk::app::views {

// The page's state as the model last listed it.
MWTrash mwTrashOf(const models::TrashModel& model);

class DriveTrashLive : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the window with a drive's trash model")
  Q_PROPERTY(pelk::app::views::MWTrashValue trash READ trash NOTIFY trashChanged)

 public:
  // The model is the window's (DriveTrashes keeps it); one that goes leaves an empty page.
  explicit DriveTrashLive(models::TrashModel* model, QObject* parent = nullptr);

  MWTrashValue trash() const { return trash_; }
  // Puts the row back where it was, through the drive's own model.
  Q_INVOKABLE void restore(const pelk::app::views::TrashRowValue& row);
  // The page came on screen: the model loads again.
  Q_INVOKABLE void shown();

 signals:
  void trashChanged();

 private:
  void publish();

  QPointer<models::TrashModel> model_;
  MWTrashValue trash_;
};

}  // namespace pelk::app::views
