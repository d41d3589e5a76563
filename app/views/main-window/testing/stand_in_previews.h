// StandInPreviews: previews for pictures of the views, without a drive: the items named in
// `pictures` (name → size) are answered with a picture of that shape drawn here (a sky over hills,
// so crops and letterboxes show), at most 480 points on its long side; every other item with none.
// Thread-safety: GUI thread, like the service it is.
#pragma once

#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/preview_service.h"

namespace pelk::app::views::testing {

class StandInPreviews : public PreviewService {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap pictures READ pictures WRITE setPictures NOTIFY picturesChanged)

 public:
  explicit StandInPreviews(QObject* parent = nullptr);

  QVariantMap pictures() const { return pictures_; }
  void setPictures(const QVariantMap& pictures);

  static QImage drawn(QSizeF shape);

 signals:
  void picturesChanged();

 private:
  QVariantMap pictures_;
};

}  // namespace pelk::app::views::testing
