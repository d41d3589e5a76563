/*
 * Answers a poster request from memory when it can, else runs the thumbnailer on the pool and
 * delivers through a promise, so the caller has a future at once. Callers and pool threads share
 * the posters and the clear count under one lock, which is not held while a poster is made.
 */
#include "app/views/main-window/mw_preview_cache.h"

#include <QPromise>

#include "app/views/main-window/thumbnailer.h"

namespace pelk::app::views {
namespace {

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

MWPreviewCache::MWPreviewCache(Thumbnailer thumbnailer, QObject* parent)
    : QObject(parent),
      thumbnailer_(thumbnailer ? std::move(thumbnailer) : Thumbnailer(&thumbnail)),
      log_(desktop::appLogger("main-win")),
      posters_(kCostLimit) {
  makers_.setMaxThreadCount(kMakersAtOnce);
}

// Posters being made finish before the cache goes.
MWPreviewCache::~MWPreviewCache() { makers_.waitForDone(); }

MWPreviewCache& MWPreviewCache::shared() {
  static MWPreviewCache* cache = new MWPreviewCache();  // kept to the end of the program
  return *cache;
}

qsizetype MWPreviewCache::cost(const QImage& image) {
  if (image.isNull()) return 1;
  // Widened before multiplying, so the product is not computed in int. A 1024 × 1024 image costs
  // 4,194,304, so forty of them fill the limit exactly.
  return static_cast<qsizetype>(image.width()) * image.height() * 4;
}

std::optional<QImage> MWPreviewCache::cached(const std::string& key) const {
  std::lock_guard hold(lock_);
  const QImage* found = posters_.object(QString::fromStdString(key));
  if (!found) return std::nullopt;
  // Copied while the lock is held: a later insert or clear may delete the cached object behind the
  // pointer.
  return *found;
}

void MWPreviewCache::clear() {
  std::lock_guard hold(lock_);
  posters_.clear();
  ++clears_;
}

QFuture<QImage> MWPreviewCache::poster(const std::string& path, const std::string& key) {
  if (auto found = cached(key)) return QtFuture::makeReadyFuture(std::move(*found));
  auto promise = std::make_shared<QPromise<QImage>>();
  promise->start();
  QFuture<QImage> future = promise->future();
  uint64_t clears = 0;
  {
    std::lock_guard hold(lock_);
    clears = clears_;
  }
  // The task uses `this`, which stays valid because the destructor waits for the pool.
  makers_.start([this, promise, path, key, clears] {
    auto made = thumbnailer_(path);
    if (!made.ok()) {
      log_.log("no poster for %{public}s: %{public}s", lastComponent(path), made.error());
      promise->addResult(QImage());
      promise->finish();
      return;
    }
    QImage image = std::move(made).value();
    {
      std::lock_guard hold(lock_);
      // Several askers may make the same poster at once; the last one kept wins.
      if (clears == clears_) posters_.insert(QString::fromStdString(key), new QImage(image), cost(image));
    }
    // A QImage apart from the one inserted, so the askers get the poster even when the cache did
    // not keep it.
    promise->addResult(std::move(image));
    promise->finish();
  });
  return future;
}

}  // namespace pelk::app::views
