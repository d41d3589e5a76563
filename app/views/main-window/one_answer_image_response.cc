#include "app/views/main-window/one_answer_image_response.h"

#include <QMetaObject>

namespace pelk::app::views {

void OneAnswerImageResponse::answer(const QImage& image) {
  {
    std::lock_guard hold(lock_);
    if (answered_) return;
    answered_ = true;
    image_ = image;
  }
  // Queued even on the response's own thread: the engine may be between being handed the response
  // and connecting to it. The call goes with the response if it is deleted first.
  QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

QQuickTextureFactory* OneAnswerImageResponse::textureFactory() const {
  std::lock_guard hold(lock_);
  return image_.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(image_);
}

}  // namespace pelk::app::views
