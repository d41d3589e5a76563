#pragma once
// OneAnswerImageResponse: an engine image response that takes one answer, a picture or none, from
// any thread, and says it is finished on the thread the response lives on (the engine's
// image-reading thread that asked for it). The engine connects to `finished` only after the
// provider handed the response back; an answer given meanwhile on another thread would emit to
// nobody there, and the image would stay loading for good. Emitted from the response's own event
// loop instead, `finished` comes after the engine listens.
//
// Thread-safety: `answer` and `textureFactory` may be called from any thread; a caller of `answer`
// keeps the response alive for the call. Later answers, and a cancel after an answer, change
// nothing. A response gone before its `finished` ran never emits it.
#include <QImage>
#include <QQuickImageResponse>

#include <mutex>

namespace pelk::app::views {

class OneAnswerImageResponse : public QQuickImageResponse {
 public:
  // Keeps the picture (a null one for "no picture") and has `finished` emitted on the response's
  // thread; only the first answer counts.
  void answer(const QImage& image);

  // The engine no longer wants it, but waits for `finished` before letting it go.
  void cancel() override { answer(QImage()); }

  // None for "no picture": no texture and no error, an ordinary answer.
  QQuickTextureFactory* textureFactory() const override;

 private:
  mutable std::mutex lock_;
  bool answered_ = false;
  QImage image_;
};

}  // namespace pelk::app::views
