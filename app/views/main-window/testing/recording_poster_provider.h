// A "poster" image provider that records what it is asked and answers only when the test says, and
// `PosterDesk`, the test's handle on it from QML: how many requests came and their ids, answering
// one with a picture of a given size or with none, and waiting until requests have come or a
// property has a value (a wait that never ends fails the test with a message).
// Thread-safety: the engine asks from its image-reading threads; the desk is used on the GUI thread.
// Every request, answered or not, is finished once at the latest when the provider goes.
#pragma once

#include <QImage>
#include <QJSEngine>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>
#include <vector>

#include "app/views/main-window/one_answer_image_response.h"
#include "app/views/main-window/testing/spin_until.h"

namespace pelk::app::views::testing {

struct PosterRequests;

class HeldPoster : public OneAnswerImageResponse {
 public:
  explicit HeldPoster(std::shared_ptr<PosterRequests> requests) : requests_(std::move(requests)) {}
  ~HeldPoster() override;

 private:
  std::shared_ptr<PosterRequests> requests_;
};

struct PosterRequests {
  std::mutex lock;
  QStringList ids;
  // The responses by request, null once answered or gone (a response leaves the list as it goes).
  std::vector<HeldPoster*> pending;
};

inline HeldPoster::~HeldPoster() {
  std::lock_guard hold(requests_->lock);
  for (HeldPoster*& p : requests_->pending) {
    if (p == this) p = nullptr;
  }
}

class RecordingPosterProvider : public QQuickAsyncImageProvider {
 public:
  explicit RecordingPosterProvider(std::shared_ptr<PosterRequests> requests) : requests_(std::move(requests)) {}
  QQuickImageResponse* requestImageResponse(const QString& id, const QSize&) override {
    auto* response = new HeldPoster(requests_);
    std::lock_guard hold(requests_->lock);
    requests_->ids.push_back(id);
    requests_->pending.push_back(response);
    return response;
  }

 private:
  std::shared_ptr<PosterRequests> requests_;
};

class PosterDesk : public QObject {
  Q_OBJECT
  Q_PROPERTY(int count READ count)
  Q_PROPERTY(QStringList ids READ ids)

 public:
  explicit PosterDesk(std::shared_ptr<PosterRequests> requests, QObject* parent = nullptr)
      : QObject(parent), requests_(std::move(requests)) {}
  ~PosterDesk() override { reset(); }

  int count() const {
    std::lock_guard hold(requests_->lock);
    return int(requests_->ids.size());
  }
  QStringList ids() const {
    std::lock_guard hold(requests_->lock);
    return requests_->ids;
  }

  // Forgets every request, answering the unanswered with none.
  Q_INVOKABLE void reset() {
    for (int i = 0; i < count(); ++i) answerNone(i);
    std::lock_guard hold(requests_->lock);
    requests_->ids.clear();
    requests_->pending.clear();
  }
  // Request n (in the order they came) answered with a picture of that size.
  Q_INVOKABLE void answer(int n, int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(QColor(200, 90, 40));
    deliver(n, picture);
  }
  Q_INVOKABLE void answerNone(int n) { deliver(n, QImage()); }

  // Runs the event loop until `n` requests have come.
  Q_INVOKABLE void awaitRequests(int n) const {
    if (!spinUntil([&] { return count() >= n; })) {
      fail(QStringLiteral("%1 poster requests never came (%2 did)").arg(n).arg(count()));
    }
  }
  // Runs the event loop until the object's property equals the value.
  Q_INVOKABLE void await(QObject* object, const QString& property, const QVariant& value) const {
    const QByteArray name = property.toUtf8();
    if (!spinUntil([&] { return object->property(name.constData()) == value; })) {
      fail(QStringLiteral("%1 never became %2 (it is %3)")
               .arg(property, value.toString(), object->property(name.constData()).toString()));
    }
  }

 private:
  void deliver(int n, const QImage& image) {
    // Answered under the list's lock, so the response cannot go meanwhile.
    std::lock_guard hold(requests_->lock);
    if (n < 0 || size_t(n) >= requests_->pending.size()) return;
    HeldPoster* response = requests_->pending[size_t(n)];
    requests_->pending[size_t(n)] = nullptr;
    if (response) response->answer(image);
  }
  // Fails the calling test function: an error thrown into the script that called the desk.
  void fail(const QString& message) const {
    if (QJSEngine* engine = qjsEngine(this)) {
      engine->throwError(message);
    } else {
      qFatal("%s", qPrintable(message));
    }
  }

  std::shared_ptr<PosterRequests> requests_;
};

}  // namespace pelk::app::views::testing
