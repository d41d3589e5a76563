/*
 * Looks a shape up by key and, on a miss, runs the probe on a private pool, which completes the
 * future handed to the caller. Lookup and insert lock separately and the probe runs between them
 * unlocked, so a slow file does not hold up other callers.
 */
#include "app/views/mosaic/mw_shape_cache.h"

#include <QPromise>

#include <memory>

#include "app/views/mosaic/media_shapes.h"

namespace pelk::app::views {

MWShapeCache::MWShapeCache(Probes probes) : probes_(std::move(probes)), shapes_(kCountLimit) {
  if (!probes_.still) probes_.still = &stillShape;
  if (!probes_.clip) probes_.clip = [](const std::string& path) { return clipShape(path); };
  pool_.setMaxThreadCount(kProbesAtOnce);
}

// Probes under way finish before the cache goes.
MWShapeCache::~MWShapeCache() { pool_.waitForDone(); }

MWShapeCache& MWShapeCache::shared() {
  static MWShapeCache* cache = new MWShapeCache();  // kept to the end of the program
  return *cache;
}

std::optional<MWShape> MWShapeCache::cached(const std::string& key) const {
  std::lock_guard hold(lock_);
  // QCache moves a found entry to the front of its eviction order, so even this read needs the
  // lock.
  const MWShape* found = shapes_.object(QString::fromStdString(key));
  if (!found) return std::nullopt;
  return *found;
}

QFuture<std::optional<MWShape>> MWShapeCache::shape(const std::string& path, const std::string& key, MWKind kind) {
  if (auto found = cached(key)) return QtFuture::makeReadyFuture(std::optional<MWShape>(*found));
  if (kind != MWKind::still && kind != MWKind::video) return QtFuture::makeReadyFuture(std::optional<MWShape>());
  const Probe& probe = kind == MWKind::still ? probes_.still : probes_.clip;
  auto promise = std::make_shared<QPromise<std::optional<MWShape>>>();
  promise->start();
  QFuture<std::optional<MWShape>> future = promise->future();
  pool_.start([this, promise, probe, path, key] {
    std::optional<MWShape> found = probe(path);
    if (found) {
      std::lock_guard hold(lock_);
      // Kept before the future finishes, so whoever receives the answer can already hit the cache.
      // Each entry costs 1, QCache's default, which makes the limit a count of shapes.
      shapes_.insert(QString::fromStdString(key), new MWShape(*found));
    }
    promise->addResult(found);
    promise->finish();
  });
  return future;
}

}  // namespace pelk::app::views
