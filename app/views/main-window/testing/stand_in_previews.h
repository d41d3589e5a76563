// StandInPreviews: previews for pictures of the views, without a drive: the items named in
// `pictures` (name → size) are answered with a picture of that shape drawn here (a sky over hills,
// so crops and letterboxes show), at most 480 points on its long side; the items named in `files`
// (name → file URL) with the picture read from that file, such as posters the browser made of a
// listed drive; every other item with none. The items named in `shapes` (name → { aspect,
// duration (seconds, or undefined for a still) }) are given that shape; every other item none.
// While `held`, shapes are not answered: they all are when it is cleared, as headers read late.
// Thread-safety: GUI thread, like the service it is.
#pragma once

#include <QPromise>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/views/main-window/preview_service.h"

namespace pelk::app::views::testing {

class StandInPreviews : public PreviewService {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap pictures READ pictures WRITE setPictures NOTIFY picturesChanged)
  Q_PROPERTY(QVariantMap files READ files WRITE setFiles NOTIFY picturesChanged)
  Q_PROPERTY(QVariantMap shapes READ shapes WRITE setShapes NOTIFY picturesChanged)
  Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY picturesChanged)

 public:
  explicit StandInPreviews(QObject* parent = nullptr);

  QVariantMap pictures() const { return pictures_; }
  void setPictures(const QVariantMap& pictures);
  QVariantMap files() const { return files_; }
  void setFiles(const QVariantMap& files);
  QVariantMap shapes() const { return shapes_; }
  void setShapes(const QVariantMap& shapes);
  bool held() const { return waiting_->held; }
  void setHeld(bool held);

  static QImage drawn(QSizeF shape);

 signals:
  void picturesChanged();

 private:
  void answer();

  // The shapes asked for while held, each with its answer.
  struct Waiting {
    bool held = false;
    std::vector<std::pair<std::shared_ptr<QPromise<std::optional<MWShape>>>, std::optional<MWShape>>> asked;
  };
  std::shared_ptr<Waiting> waiting_ = std::make_shared<Waiting>();
  QVariantMap pictures_;
  QVariantMap files_;
  QVariantMap shapes_;
};

}  // namespace pelk::app::views::testing
