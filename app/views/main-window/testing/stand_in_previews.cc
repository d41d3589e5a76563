/*
 * Turns name-keyed maps set from QML into the poster and shape callbacks a PreviewService serves.
 * Changing a map rebuilds both callbacks over fresh copies and hands them to the base, so a
 * callback already given out keeps the maps it was made with. The held flag and its queue are
 * instead shared by every shape callback, so holding and letting go need no rebuild.
 */
#include "app/views/main-window/testing/stand_in_previews.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>

namespace pelk::app::views::testing {

StandInPreviews::StandInPreviews(QObject* parent) : PreviewService(parent) {}

void StandInPreviews::setPictures(const QVariantMap& pictures) {
  pictures_ = pictures;
  answer();
}

void StandInPreviews::setFiles(const QVariantMap& files) {
  files_ = files;
  answer();
}

void StandInPreviews::setShapes(const QVariantMap& shapes) {
  shapes_ = shapes;
  answer();
}

void StandInPreviews::setHeld(bool held) {
  if (held == waiting_->held) return;
  waiting_->held = held;
  if (!held) {
    // The queue is emptied before any promise finishes: a continuation that asks again finds
    // `held` false and is answered at once, not added to the list being walked.
    for (auto& [promise, shape] : std::exchange(waiting_->asked, {})) {
      promise->addResult(shape);
      promise->finish();
    }
  }
  emit picturesChanged();
}

void StandInPreviews::answer() {
  MWPreviews previews = MWPreviews::none();
  if (!source().isEmpty()) previews.source = source().toStdString();
  previews.poster = [pictures = pictures_, files = files_](const MWItem& item) {
    const QString name = QString::fromStdString(item.name);
    // A name in both maps gets the drawn picture, not the file.
    if (const QVariant shape = pictures.value(name); shape.isValid()) return QtFuture::makeReadyFuture(drawn(shape.toSizeF()));
    if (const QVariant file = files.value(name); file.isValid()) {
      const QUrl url = file.toUrl();
      return QtFuture::makeReadyFuture(QImage(url.isLocalFile() ? url.toLocalFile() : file.toString()));
    }
    return QtFuture::makeReadyFuture(QImage());
  };
  previews.shape = [shapes = shapes_, waiting = waiting_](const MWItem& item) {
    const QVariant shape = shapes.value(QString::fromStdString(item.name));
    std::optional<MWShape> given;
    if (shape.isValid()) {
      const QVariantMap m = shape.toMap();
      MWShape s;
      s.aspect = m.value(QStringLiteral("aspect")).toDouble();
      // A duration left undefined or null stays unset, which differs from a duration of 0.
      if (const QVariant d = m.value(QStringLiteral("duration")); d.isValid() && !d.isNull()) s.duration = d.toDouble();
      given = s;
    }
    if (!waiting->held) return QtFuture::makeReadyFuture(given);
    auto promise = std::make_shared<QPromise<std::optional<MWShape>>>();
    promise->start();
    // The answer is fixed when asked; shapes set later do not change it.
    waiting->asked.emplace_back(promise, given);
    return promise->future();
  };
  setPreviews(std::move(previews));
  emit picturesChanged();
}

QImage StandInPreviews::drawn(QSizeF shape) {
  // The long side becomes 480 either way: 1920 by 1080 gives 480 by 270, and 100 by 50 grows to
  // 480 by 240. The 1.0 avoids dividing by zero for an empty shape.
  const double scale = 480 / std::max({shape.width(), shape.height(), 1.0});
  const QSize size(std::max(1, int(shape.width() * scale)), std::max(1, int(shape.height() * scale)));
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, QColor(64, 110, 190));
  sky.setColorAt(0.6, QColor(240, 170, 120));
  p.fillRect(picture.rect(), sky);
  p.setBrush(QColor(255, 236, 190));
  p.setPen(Qt::NoPen);
  const double sun = size.height() * 0.18;
  p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.35), sun, sun);
  QPainterPath hills;
  hills.moveTo(0, size.height());
  hills.lineTo(0, size.height() * 0.7);
  hills.cubicTo(size.width() * 0.3, size.height() * 0.5, size.width() * 0.6, size.height() * 0.9, size.width(),
                size.height() * 0.65);
  hills.lineTo(size.width(), size.height());
  p.setBrush(QColor(40, 80, 60));
  p.drawPath(hills);
  return picture;
}

}  // namespace pelk::app::views::testing
