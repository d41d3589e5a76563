// The storage, recovery and transfers models as QML sees them, in the Pelk.Models module:
//   RecoverModel { }                        the Recovery Kit entry's model (the view that shows
//                                           the entry makes its own, on the live recovery)
//   RecoverModel.Typing, .Opening, ...      its phases
//   RecoverySentences.closedDrives(n)       "1 drive on this device is closed."
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "app/models/recover_model.h"

namespace pelk::app::models {

struct RecoverModelForeign {
  Q_GADGET
  QML_FOREIGN(pelk::app::models::RecoverModel)
  QML_NAMED_ELEMENT(RecoverModel)
};

class RecoverySentences : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString closedDrives(int count) const;
};

}  // namespace pelk::app::models
