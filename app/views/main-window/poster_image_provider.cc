/*
 * Answers image requests by passing them from the engine's thread to the application's thread.
 * requestImageResponse returns a response at once and queues the lookup, which parses the id,
 * finds the service and its item, and chains on the poster's future without blocking. The queued
 * work holds only a shared Delivery, not the response, because the engine may delete the response
 * before the picture arrives.
 */
#include "app/views/main-window/poster_image_provider.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <memory>
#include <mutex>

#include "app/views/main-window/one_answer_image_response.h"
#include "app/views/main-window/preview_service.h"

namespace pelk::app::views {
namespace {

class PosterResponse;

// Where an answer goes: the response until it is answered, cancelled or gone.
struct Delivery {
  std::mutex lock;
  PosterResponse* target = nullptr;
};

class PosterResponse : public OneAnswerImageResponse {
 public:
  PosterResponse() : delivery_(std::make_shared<Delivery>()) { delivery_->target = this; }
  ~PosterResponse() override {
    // Waits for a delivery in progress, then unhooks the response so that later ones find null.
    std::lock_guard hold(delivery_->lock);
    delivery_->target = nullptr;
  }

  std::shared_ptr<Delivery> delivery() const { return delivery_; }

  // Answered under the delivery's lock, so the response cannot go meanwhile.
  static void deliver(const std::shared_ptr<Delivery>& delivery, const QImage& image) {
    std::lock_guard hold(delivery->lock);
    PosterResponse* response = delivery->target;
    if (!response) return;
    delivery->target = nullptr;
    // A cancelled response may still be the target; answer then ignores the picture. It only
    // queues `finished`, so handlers don't run under this lock.
    response->answer(image);
  }

 private:
  std::shared_ptr<Delivery> delivery_;
};

}  // namespace

void PosterImageProvider::install(QQmlEngine* engine) {
  if (!engine->imageProvider(QStringLiteral("poster"))) {
    engine->addImageProvider(QStringLiteral("poster"), new PosterImageProvider);
  }
}

std::optional<PosterImageProvider::Request> PosterImageProvider::parse(const QString& id) {
  const qsizetype slash = id.indexOf(u'/');
  // Refuses an id with no slash (-1) or nothing before it (0). For example, "7/D1%2F42" gives
  // service 7 and key "D1/42".
  if (slash <= 0) return std::nullopt;
  bool ok = false;
  const uint64_t service = id.left(slash).toULongLong(&ok);
  if (!ok) return std::nullopt;
  return Request{service, QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()).toStdString()};
}

QQuickImageResponse* PosterImageProvider::requestImageResponse(const QString& id, const QSize&) {
  auto* response = new PosterResponse;
  std::shared_ptr<Delivery> delivery = response->delivery();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [delivery, id] {
        const std::optional<Request> request = parse(id);
        PreviewService* service = request ? PreviewService::find(request->service) : nullptr;
        const std::optional<MWItem> item = service ? service->itemFor(request->key) : std::nullopt;
        if (!item) {
          PosterResponse::deliver(delivery, QImage());
          return;
        }
        QObject* context = QCoreApplication::instance();
        // The context runs both continuations on the application's thread. A cancelled future
        // skips `then`, so onCanceled gives the empty picture instead.
        service->poster(*item)
            .then(context, [delivery](const QImage& image) { PosterResponse::deliver(delivery, image); })
            .onCanceled(context, [delivery] { PosterResponse::deliver(delivery, QImage()); });
      },
      Qt::QueuedConnection);
  return response;
}

}  // namespace pelk::app::views
