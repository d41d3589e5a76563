// The alerts of the move offer, one of each, for their pictures: the installed copy to open, the
// older copy, the copy that cannot be verified, the offer to move, and the three failures.
// Thread-safety: GUI thread only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantList>

#include "app/spine/relocation/views/relocation_alert.h"

namespace pelk::spine::testing {

class RelocationScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // RelocationAlert objects, in the order above.
  Q_PROPERTY(QVariantList alerts READ alerts CONSTANT)

 public:
  explicit RelocationScene(QObject* parent = nullptr);
  QVariantList alerts() const { return alerts_; }

 private:
  QVariantList alerts_;
};

}  // namespace pelk::spine::testing
